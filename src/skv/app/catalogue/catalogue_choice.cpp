#include "catalogue_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace skv {

namespace {

// Degrees from the home to the nearest point of the box (longitudes measured
// the short way round, shrunk by the cosine of the latitude).
double distanceToBox(const RegionBox& box, double latitude, double longitude) {
    const double dLat = latitude < box.south   ? box.south - latitude
                        : latitude > box.north ? latitude - box.north
                                               : 0.0;
    double dLon = 0.0;
    if (!box.contains(std::clamp(latitude, box.south, box.north), longitude)) {
        auto around = [](double a, double b) {
            const double d = std::fmod(std::fabs(a - b), 360.0);
            return std::min(d, 360.0 - d);
        };
        dLon = std::min(around(longitude, box.west), around(longitude, box.east));
    }
    const double cosLat = std::cos(std::clamp(latitude, -89.0, 89.0) * std::numbers::pi / 180.0);
    return std::hypot(dLat, dLon * cosLat);
}

double area(const RegionBox& box) {
    return (box.north - box.south) * box.widthDegrees();
}

}  // namespace

const CatalogueEntry* chooseCatalogueEntry(const std::vector<CatalogueEntry>& entries,
                                           double latitude, double longitude) {
    const CatalogueEntry* holding = nullptr;
    const CatalogueEntry* nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (const CatalogueEntry& e : entries) {
        if (!e.wideView)
            continue;
        if (e.region.contains(latitude, longitude)) {
            if (!holding || area(e.region) < area(holding->region))
                holding = &e;
            continue;
        }
        const double d = distanceToBox(e.region, latitude, longitude);
        if (d < nearestDistance) {
            nearestDistance = d;
            nearest = &e;
        }
    }
    return holding ? holding : nearest;
}

UrlSettingsRecord newInstallationUrlSettings(const std::string& appPath, double latitude,
                                             double longitude, const UrlSettingsRecord& fallback,
                                             const CatalogueWarning& warn) {
    const std::vector<CatalogueEntry> entries = readCatalogueFile(cataloguePath(appPath), warn);
    const CatalogueEntry* chosen = chooseCatalogueEntry(entries, latitude, longitude);
    if (!chosen) {
        warn(
            "No picture of the catalogue can be chosen; a new installation starts with the "
            "built-in picture addresses.");
        return fallback;
    }
    UrlSettingsRecord urls;
    urls.durl = chosen->dayUrl;
    urls.nurl = chosen->nightUrl;
    return urls;
}

}  // namespace skv
