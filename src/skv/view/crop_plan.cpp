#include "skv/view/crop_plan.h"

#include <algorithm>
#include <cmath>

namespace skv::view {

namespace {

constexpr double kMeanEarthRadiusKm = 6371.0088;
constexpr double kPi = 3.14159265358979323846;

double radians(double degrees) {
    return degrees * kPi / 180.0;
}

bool insidePicture(const PictureExtent& extent, PixelPoint p) {
    return p.column >= 0 && p.column < extent.width && p.row >= 0 && p.row < extent.height;
}

// Kilometres between the west and east edges of the pixel around p; 0 when
// either edge misses the Earth (the home sits on the planet's rim).
double kmPerPixelAt(const GeosProjection& projection, const PictureExtent& extent, PixelPoint p) {
    const auto west = geoOf(projection, anglesOf(extent, {p.column - 0.5, p.row}));
    const auto east = geoOf(projection, anglesOf(extent, {p.column + 0.5, p.row}));
    if (!west || !east)
        return 0;
    return distanceKm(*west, *east);
}

// Where a window of `length` starts so that it is centred on `centre` as
// far as the picture's [0, size) allows.
double windowStart(double centre, double length, double size) {
    return std::clamp(centre - length / 2, 0.0, std::max(0.0, size - length));
}

bool nearWindowEdge(double position, double start, double length) {
    const double share = (position - start) / length;
    return share < kMinimumHomeMargin || share > 1 - kMinimumHomeMargin;
}

}  // namespace

double distanceKm(GeoPoint a, GeoPoint b) {
    const double dLat = radians(b.latitudeDeg - a.latitudeDeg);
    const double dLon = radians(b.longitudeDeg - a.longitudeDeg);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(radians(a.latitudeDeg)) * std::cos(radians(b.latitudeDeg)) *
                         std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kMeanEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(h)));
}

CropPlan planCrop(const CropRequest& request) {
    const PictureExtent& extent = request.extent;
    const double width = extent.width;
    const double height = extent.height;
    CropPlan plan;
    plan.source = {0, 0, width, height};

    const auto angles = scanAnglesOf(request.projection, request.home);
    if (!angles) {
        plan.fallBack = FallBack::NotVisible;
        return plan;
    }
    plan.home = pixelOf(extent, *angles);
    if (!insidePicture(extent, plan.home)) {
        plan.fallBack = FallBack::Outside;
        return plan;
    }
    plan.kmPerPixel = kmPerPixelAt(request.projection, extent, plan.home);
    if (plan.kmPerPixel <= 0) {
        plan.fallBack = FallBack::NearEdge;
        return plan;
    }

    // The monitor's shape; without one, the picture's own.
    const double aspect = request.monitorWidth > 0 && request.monitorHeight > 0
                              ? static_cast<double>(request.monitorWidth) / request.monitorHeight
                              : width / height;
    double windowWidth = std::max(1.0, request.spanKm / plan.kmPerPixel);
    double windowHeight = windowWidth / aspect;
    // A span wider than the picture shows as much of it as the shape allows.
    const double shrink = std::min({1.0, width / windowWidth, height / windowHeight});
    windowWidth *= shrink;
    windowHeight *= shrink;

    const PixelRect window{windowStart(plan.home.column, windowWidth, width),
                           windowStart(plan.home.row, windowHeight, height), windowWidth,
                           windowHeight};
    if (nearWindowEdge(plan.home.column, window.left, window.width) ||
        nearWindowEdge(plan.home.row, window.top, window.height)) {
        plan.fallBack = FallBack::NearEdge;
        return plan;
    }
    plan.source = window;
    return plan;
}

std::string describeFallBack(FallBack reason) {
    switch (reason) {
        case FallBack::None:
            return "";
        case FallBack::NotVisible:
            return "The satellite of this picture cannot see your home, so the whole picture is "
                   "shown.";
        case FallBack::Outside:
            return "Your home lies outside this picture, so the whole picture is shown.";
        case FallBack::NearEdge:
            return "Your home lies too near the edge of this picture for a view around it, so "
                   "the whole picture is shown.";
    }
    return "";
}

}  // namespace skv::view
