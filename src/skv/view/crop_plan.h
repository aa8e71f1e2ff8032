#pragma once
// Which part of a geostationary picture shows the view around the home: the
// home's pixel found through the projection, a window centred on it that is
// `spanKm` across (kilometres per pixel measured at the home, east-west)
// with the monitor's aspect ratio, moved inward where it would leave the
// picture. A home the satellite cannot see, outside the picture or so near
// its edge that the window would put it near the screen's edge gives the
// whole picture instead, with the reason. Pure computation: no Qt, no I/O.

#include <string>

#include "skv/view/geos_projection.h"

namespace skv::view {

// A rectangle of source pixels; edges may be fractional.
struct PixelRect {
    double left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

enum class FallBack {
    None,        // the window around the home is used
    NotVisible,  // the satellite cannot see the home
    Outside,     // the home lies outside this picture
    NearEdge,    // the window would put the home near the screen's edge
};

struct CropRequest {
    GeosProjection projection;
    PictureExtent extent;  // its width and height are the picture's size
    GeoPoint home;
    double spanKm = 1500;
    int monitorWidth = 0, monitorHeight = 0;
};

struct CropPlan {
    // The source rectangle to show: the window, or the whole picture.
    PixelRect source;
    // The home in source pixels (meaningful unless NotVisible).
    PixelPoint home;
    FallBack fallBack = FallBack::None;
    // Kilometres per source pixel at the home, east-west (0 when unknown).
    double kmPerPixel = 0;
    bool aroundHome() const { return fallBack == FallBack::None; }
};

// The home must lie at least this share of the window's width and height
// inside its edges once the window has been moved into the picture.
inline constexpr double kMinimumHomeMargin = 0.1;

CropPlan planCrop(const CropRequest& request);

// A sentence for the user: why the whole picture is shown ("" for None).
std::string describeFallBack(FallBack reason);

// Great-circle distance in kilometres on a sphere of the Earth's mean radius.
double distanceKm(GeoPoint a, GeoPoint b);

}  // namespace skv::view
