// The view around the home as an update draws it, from the downloaded file
// to the written bitmap: decode, then crop, scale, marker and caption
// straight into the file. Prints the drawing time; the benchmark script
// measures the peak memory.
// Usage: view_path <picture> <working folder> <width> <height> [span_km]
//   Without span_km the largest window of the monitor's shape, centred, is
//   drawn; with it, the window around Tampa on GOES-East's US sector.

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "skv/app/limits_file.h"
#include "skv/platform/qt/picture/qt_caption_artist.h"
#include "skv/platform/qt/picture/qt_picture_converter.h"
#include "skv/view/home_view_plan.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: view_path <picture> <folder> <width> <height> [span_km]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const std::string folder = std::string(argv[2]) + "/";
    const skv::view::MonitorShape monitor{std::stoi(argv[3]), std::stoi(argv[4]), 1};
    skv::QtPictureConverter pictures(skv::ProgramLimits{}.maxPicturePixels());
    if (const rt::Outcome loaded = pictures.load(argv[1]); !loaded.ok()) {
        std::fprintf(stderr, "%s\n", loaded.why().c_str());
        return 1;
    }
    const auto [width, height] = pictures.heldSize();
    const auto start = std::chrono::steady_clock::now();

    skv::QtCaptionArtist artist;
    skv::view::ViewFrame frame;
    if (argc > 5) {
        skv::view::ViewedPicture conus;
        conus.satellite = "GOES-19";
        conus.projection.satelliteLongitudeDeg = -75.2;
        conus.extent = {-0.101360, 0.128240, 0.038640, 0.044240, width, height};
        const skv::view::HomeView view =
            skv::view::planHomeView({std::stod(argv[5]), true}, conus, {27.95, -82.46}, monitor,
                                    width, height, "GOES-19 · 14:20 · 12 min ago", &artist);
        if (!view.plan.aroundHome()) {
            std::fprintf(stderr, "%s\n", skv::view::describeFallBack(view.plan.fallBack).c_str());
            return 1;
        }
        frame = view.frame;
    } else {
        const double aspect = static_cast<double>(monitor.width) / monitor.height;
        const double w = std::min<double>(width, height * aspect);
        skv::view::CropPlan plan;
        plan.source = {(width - w) / 2, (height - w / aspect) / 2, w, w / aspect};
        plan.home = {width / 2.0, height / 2.0};
        frame = skv::view::frameFor(plan, monitor.width, monitor.height, 1);
        skv::view::placeCaption(frame, artist.draw("GOES-19 · 14:20 · 12 min ago", 1));
    }
    if (const rt::Outcome written = pictures.writeView(frame, folder + "view.bmp"); !written.ok()) {
        std::fprintf(stderr, "%s\n", written.why().c_str());
        return 1;
    }
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f\n", ms);
    return 0;
}
