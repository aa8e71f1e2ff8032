#include "skv/view/view_renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace skv::view {

namespace {

// Weights are fixed point with this many fraction bits; they sum to 1 << kWeightBits.
constexpr int kWeightBits = 14;
constexpr int kOne = 1 << kWeightBits;
// Horizontally resampled values keep this many fraction bits.
constexpr int kValueBits = 6;

// The source pixels (first, count) and their weights for each output pixel
// along one axis.
struct Taps {
    std::vector<int> first, count;
    std::vector<std::int32_t> weights;  // count[i] weights for each i, in order
    std::vector<std::size_t> offset;    // index into weights for each i
    int widest = 0;
};

void addTap(std::vector<std::pair<int, double>>& taps, int index, double weight) {
    if (weight <= 0)
        return;
    if (!taps.empty() && taps.back().first == index) {
        taps.back().second += weight;
        return;
    }
    taps.emplace_back(index, weight);
}

Taps tapsFor(double start, double length, int outputs, int size) {
    Taps t;
    t.first.resize(static_cast<std::size_t>(outputs));
    t.count.resize(static_cast<std::size_t>(outputs));
    t.offset.resize(static_cast<std::size_t>(outputs));
    const double step = length / outputs;
    const int lowest = std::clamp(static_cast<int>(std::floor(start)), 0, size - 1);
    const int highest = std::clamp(static_cast<int>(std::ceil(start + length)) - 1, 0, size - 1);
    std::vector<std::pair<int, double>> taps;
    for (int i = 0; i < outputs; ++i) {
        taps.clear();
        if (step >= 1) {
            // Shrinking: the average of the source pixels the output pixel covers.
            const double from = start + i * step;
            const double to = from + step;
            for (int j = static_cast<int>(std::floor(from)); j < to; ++j) {
                const double covered = std::min<double>(j + 1, to) - std::max<double>(j, from);
                addTap(taps, std::clamp(j, lowest, highest), covered / step);
            }
        } else {
            // Growing: between the two nearest pixel centres.
            const double centre = start + (i + 0.5) * step - 0.5;
            const int left = static_cast<int>(std::floor(centre));
            const double t = centre - left;
            addTap(taps, std::clamp(left, lowest, highest), 1 - t);
            addTap(taps, std::clamp(left + 1, lowest, highest), t);
        }
        if (taps.empty())
            taps.emplace_back(lowest, 1.0);
        // Fixed-point weights that sum exactly to one.
        const auto u = static_cast<std::size_t>(i);
        t.first[u] = taps.front().first;
        t.count[u] = static_cast<int>(taps.size());
        t.offset[u] = t.weights.size();
        double total = 0;
        for (const auto& tap : taps) total += tap.second;
        int given = 0;
        for (std::size_t k = 0; k < taps.size(); ++k) {
            const int w = k + 1 == taps.size()
                              ? kOne - given
                              : static_cast<int>(std::lround(taps[k].second / total * kOne));
            given += w;
            t.weights.push_back(w);
        }
        t.widest = std::max(t.widest, t.count[u]);
    }
    return t;
}

// Source rows resampled across, kept while later output rows still need them.
class ResampledRows {
  public:
    ResampledRows(RowSource& source, const Taps& across, int outputs, int slots)
        : source_(source),
          across_(across),
          outputs_(outputs),
          rows_(static_cast<std::size_t>(slots)),
          held_(static_cast<std::size_t>(slots), -1) {
        for (auto& r : rows_) r.resize(static_cast<std::size_t>(outputs) * 3);
    }

    // Channel values of source row y times 2^kValueBits, three per output pixel.
    const std::uint16_t* row(int y) {
        const std::size_t slot = static_cast<std::size_t>(y) % rows_.size();
        if (held_[slot] != y) {
            fill(source_.row(y), rows_[slot].data());
            held_[slot] = y;
        }
        return rows_[slot].data();
    }

  private:
    void fill(const std::uint32_t* in, std::uint16_t* out) const {
        constexpr int kShift = kWeightBits - kValueBits;
        constexpr int kHalf = 1 << (kShift - 1);
        for (int x = 0; x < outputs_; ++x) {
            const auto u = static_cast<std::size_t>(x);
            const std::uint32_t* p = in + across_.first[u];
            const std::int32_t* w = &across_.weights[across_.offset[u]];
            std::uint32_t r = 0, g = 0, b = 0;
            for (int k = 0; k < across_.count[u]; ++k) {
                const std::uint32_t v = p[k];
                const auto wk = static_cast<std::uint32_t>(w[k]);
                r += ((v >> 16) & 0xff) * wk;
                g += ((v >> 8) & 0xff) * wk;
                b += (v & 0xff) * wk;
            }
            out[3 * u] = static_cast<std::uint16_t>((r + kHalf) >> kShift);
            out[3 * u + 1] = static_cast<std::uint16_t>((g + kHalf) >> kShift);
            out[3 * u + 2] = static_cast<std::uint16_t>((b + kHalf) >> kShift);
        }
    }

    RowSource& source_;
    const Taps& across_;
    int outputs_;
    std::vector<std::vector<std::uint16_t>> rows_;
    std::vector<int> held_;
};

std::uint32_t over(std::uint32_t top, std::uint32_t bottom) {
    const std::uint32_t keep = 255 - (top >> 24);
    auto channel = [&](int shift) {
        const std::uint32_t t = (top >> shift) & 0xff;
        const std::uint32_t b = (bottom >> shift) & 0xff;
        return std::min<std::uint32_t>(255, t + (b * keep + 127) / 255) << shift;
    };
    return 0xff000000U | channel(16) | channel(8) | channel(0);
}

// The ring at the home: bright yellow between two thin black edges, so it
// shows on cloud white and on night black alike; its centre keeps the picture.
void drawMarkerRow(const ViewFrame& frame, int y, std::uint32_t* row) {
    if (!frame.marker)
        return;
    const MarkerRadii radii = markerRadii(frame.scale);
    const double edge = std::max(1.0, frame.scale);
    const double dy = y + 0.5 - frame.marker->row;
    if (std::abs(dy) > radii.outer)
        return;
    const int from = std::max(0, static_cast<int>(std::floor(frame.marker->column - radii.outer)));
    const int to =
        std::min(frame.width - 1, static_cast<int>(std::ceil(frame.marker->column + radii.outer)));
    for (int x = from; x <= to; ++x) {
        const double dx = x + 0.5 - frame.marker->column;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < radii.inner || d > radii.outer)
            continue;
        const bool rim = d < radii.inner + edge || d > radii.outer - edge;
        row[x] = rim ? 0xff000000U : 0xffffff00U;
    }
}

void drawCaptionRow(const ViewFrame& frame, int y, std::uint32_t* row) {
    const Overlay& c = frame.caption;
    const int cy = y - frame.captionTop;
    if (c.width <= 0 || cy < 0 || cy >= c.height)
        return;
    const std::uint32_t* line = c.pixels.data() + static_cast<std::size_t>(cy) * c.width;
    const int columns = std::min(c.width, frame.width - frame.captionLeft);
    for (int x = 0; x < columns; ++x)
        row[frame.captionLeft + x] = over(line[x], row[frame.captionLeft + x]);
}

}  // namespace

MarkerRadii markerRadii(double scale) {
    const double s = scale > 0 ? scale : 1;
    return {4 * s, 9 * s};
}

bool renderView(RowSource& source, const ViewFrame& frame, const RowSink& sink) {
    if (frame.width <= 0 || frame.height <= 0 || source.width() <= 0 || source.height() <= 0 ||
        frame.source.width <= 0 || frame.source.height <= 0) {
        return false;
    }
    const Taps across = tapsFor(frame.source.left, frame.source.width, frame.width, source.width());
    const Taps down = tapsFor(frame.source.top, frame.source.height, frame.height, source.height());
    ResampledRows rows(source, across, frame.width, down.widest + 1);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(frame.width));
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(frame.width) * 3);
    constexpr int kShift = kWeightBits + kValueBits;
    constexpr std::uint32_t kHalf = 1U << (kShift - 1);
    std::vector<const std::uint16_t*> taps(static_cast<std::size_t>(down.widest));
    for (int y = 0; y < frame.height; ++y) {
        const auto u = static_cast<std::size_t>(y);
        const int count = down.count[u];
        const std::int32_t* w = &down.weights[down.offset[u]];
        for (int k = 0; k < count; ++k)
            taps[static_cast<std::size_t>(k)] = rows.row(down.first[u] + k);
        std::fill(sums.begin(), sums.end(), 0);
        for (int k = 0; k < count; ++k) {
            const std::uint16_t* r = taps[static_cast<std::size_t>(k)];
            const auto wk = static_cast<std::uint32_t>(w[k]);
            for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += r[i] * wk;
        }
        for (std::size_t x = 0; x < out.size(); ++x) {
            const std::uint32_t r = std::min<std::uint32_t>(255, (sums[3 * x] + kHalf) >> kShift);
            const std::uint32_t g =
                std::min<std::uint32_t>(255, (sums[3 * x + 1] + kHalf) >> kShift);
            const std::uint32_t b =
                std::min<std::uint32_t>(255, (sums[3 * x + 2] + kHalf) >> kShift);
            out[x] = 0xff000000U | (r << 16) | (g << 8) | b;
        }
        drawMarkerRow(frame, y, out.data());
        drawCaptionRow(frame, y, out.data());
        if (!sink(y, out.data()))
            return false;
    }
    return true;
}

}  // namespace skv::view
