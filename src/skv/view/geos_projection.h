#pragma once
// The geostationary projection of a weather satellite's imager (the GOES-R
// ABI fixed grid; Meteosat and Himawari use the same geometry with the other
// sweep axis): from a point on the Earth's ellipsoid to the instrument's
// scan angles and back, and from scan angles to the pixels of one picture.
//
// Scan angles are in radians, x positive east and y positive north of the
// sub-satellite point, as the GOES-R product user's guide writes them. A
// picture's rows go down (north to south), so pixelOf and anglesOf turn the
// sign of y through the extent's yNorth > ySouth; nothing else flips it.
// Pure computation: no Qt, no I/O.

#include <optional>

namespace skv::view {

struct GeosProjection {  // GOES-R ABI fixed grid and the same family
    double satelliteLongitudeDeg = -75.0;
    double perspectiveHeightM = 35786023.0;  // above the ellipsoid
    double semiMajorM = 6378137.0;
    double semiMinorM = 6356752.31414;
    enum class Sweep { X, Y } sweep = Sweep::X;  // GOES: x; Meteosat/Himawari: y
};

struct ScanAngles {
    double x = 0, y = 0;  // radians
};

struct GeoPoint {
    double latitudeDeg = 0, longitudeDeg = 0;
};

// The scan angles of a point, nullopt when the satellite cannot see it.
std::optional<ScanAngles> scanAnglesOf(const GeosProjection&, GeoPoint);
// The point under scan angles, nullopt when they miss the Earth; its
// longitude lies in [-180, 180).
std::optional<GeoPoint> geoOf(const GeosProjection&, ScanAngles);

// A picture's extent: scan angles of its outer pixel edges (x west->east, y
// north->south as the picture's rows go down) and its size in pixels.
struct PictureExtent {
    double xWest = 0, yNorth = 0, xEast = 0, ySouth = 0;
    int width = 0, height = 0;
};
// Column 0.0 is the west edge of the first pixel, column `width` the east
// edge of the last; the centre of pixel i is at i + 0.5. Likewise rows.
struct PixelPoint {
    double column = 0, row = 0;  // may lie outside the picture
};
PixelPoint pixelOf(const PictureExtent&, ScanAngles);
ScanAngles anglesOf(const PictureExtent&, PixelPoint);

}  // namespace skv::view
