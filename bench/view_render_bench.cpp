// The pixel work of the view around the home alone: a 5000 x 3000 picture
// held in memory (as decoded), cropped, scaled to 3840 x 2160 with the marker
// and a caption-sized overlay, and written a row at a time as a bitmap file.
// Prints the best drawing time of the rounds, wall clock and CPU (the
// second tells on a loaded machine); the peak memory is measured around it
// (/usr/bin/time). Not a test.
// Usage: view_render_bench <output.bmp> [rounds] [span in source pixels]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "skv/view/bitmap_layout.h"
#include "skv/view/view_renderer.h"

namespace {

class HeldPicture : public skv::view::RowSource {
  public:
    HeldPicture(int w, int h) : w_(w), h_(h), pixels_(static_cast<std::size_t>(w) * h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels_[static_cast<std::size_t>(y) * w + x] =
                    0xff000000U | static_cast<std::uint32_t>((x * 7) & 0xff) << 16 |
                    static_cast<std::uint32_t>((y * 5) & 0xff) << 8 |
                    static_cast<std::uint32_t>((x + y) & 0xff);
    }
    int width() const override { return w_; }
    int height() const override { return h_; }
    const std::uint32_t* row(int y) override { return &pixels_[static_cast<std::size_t>(y) * w_]; }

  private:
    int w_, h_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: view_render_bench <output.bmp> [rounds] [span]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
    HeldPicture picture(5000, 3000);
    const double span = argc > 3 ? std::stod(argv[3]) : 5000;
    const double spanHeight = std::min(3000.0, span * 2160 / 3840);
    skv::view::CropPlan plan;
    plan.source = {(5000 - span) / 2, (3000 - spanHeight) / 2, span, spanHeight};
    plan.home = {2500, 1500};
    skv::view::ViewFrame frame = skv::view::frameFor(plan, 3840, 2160, 1);
    skv::view::placeCaption(
        frame, skv::view::Overlay{300, 34, std::vector<std::uint32_t>(300 * 34, 0xa0000000U)});
    double best = 1e9;
    double bestCpu = 1e9;
    const auto cpuMs = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    for (int r = 0; r < rounds; ++r) {
        const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return 1;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuMs();
        const auto header = skv::view::bitmapHeader(frame.width, frame.height);
        bool ok =
            ::pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
        std::vector<std::uint8_t> packed;
        ok = ok && skv::view::renderView(picture, frame, [&](int y, const std::uint32_t* row) {
                 skv::view::packBitmapRow(row, frame.width, packed);
                 return ::pwrite(fd, packed.data(), packed.size(),
                                 static_cast<off_t>(
                                     skv::view::bitmapRowOffset(frame.width, frame.height, y))) ==
                        static_cast<ssize_t>(packed.size());
             });
        ::close(fd);
        if (!ok)
            return 1;
        bestCpu = std::min(bestCpu, cpuMs() - cpuStart);
        best = std::min(best, std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
    }
    std::printf("%.1f ms (%.1f ms of CPU)\n", best, bestCpu);
    return 0;
}
