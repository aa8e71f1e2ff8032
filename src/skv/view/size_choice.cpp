#include "skv/view/size_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace skv::view {
namespace {

std::int64_t area(const Monitor& m) {
    return std::int64_t{m.width} * m.height;
}

// Fitted with its proportions kept, the picture is scaled by the smaller of
// the two ratios: it is not enlarged when it reaches either side.
bool covers(PictureSize size, const Monitor& monitor) {
    return size.width >= monitor.width || size.height >= monitor.height;
}

const Monitor* largestOf(const std::vector<Monitor>& monitors) {
    const Monitor* largest = nullptr;
    for (const Monitor& m : monitors) {
        if (m.width > 0 && m.height > 0 && (largest == nullptr || area(m) > area(*largest)))
            largest = &m;
    }
    return largest;
}

// The entry's proportions scaled to cover the monitor, within the largest size.
PictureSize wmsSizeFor(const Monitor& monitor, const CatalogueEntry& entry) {
    const PictureSize own{entry.width, entry.height};
    const PictureSize largest = entry.sizes.back();
    const double cover = std::min(static_cast<double>(monitor.width) / own.width,
                                  static_cast<double>(monitor.height) / own.height);
    const double within = std::min(static_cast<double>(largest.width) / own.width,
                                   static_cast<double>(largest.height) / own.height);
    if (cover > within) {
        return {std::max(1, static_cast<int>(std::floor(own.width * within))),
                std::max(1, static_cast<int>(std::floor(own.height * within)))};
    }
    // Rounded up, so the side that reaches the monitor's does.
    return {std::max(1, static_cast<int>(std::ceil(own.width * cover - 1e-9))),
            std::max(1, static_cast<int>(std::ceil(own.height * cover - 1e-9)))};
}

}  // namespace

PictureSize sizeForMonitors(const std::vector<Monitor>& monitors, const CatalogueEntry& entry) {
    const PictureSize own{entry.width, entry.height};
    const Monitor* largest = largestOf(monitors);
    if (largest == nullptr || entry.sizes.empty())
        return own;
    if (entry.sizeNaming == SizeNaming::WmsQuery)
        return wmsSizeFor(*largest, entry);
    for (const PictureSize& size : entry.sizes) {  // smallest first
        if (covers(size, *largest))
            return size;
    }
    return entry.sizes.back();
}

PictureSize smallestSize(const std::vector<Monitor>& monitors, const CatalogueEntry& entry) {
    if (entry.sizes.empty())
        return {entry.width, entry.height};
    if (entry.sizeNaming != SizeNaming::WmsQuery)
        return entry.sizes.front();
    const PictureSize forMonitors = sizeForMonitors(monitors, entry);
    return forMonitors.width < entry.width ? forMonitors : PictureSize{entry.width, entry.height};
}

std::string addressFor(const CatalogueAddress& match, PictureSize size) {
    const CatalogueEntry& entry = *match.entry;
    return addressInSize(entry, match.night ? entry.nightUrl : entry.dayUrl, size);
}

}  // namespace skv::view
