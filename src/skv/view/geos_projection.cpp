#include "skv/view/geos_projection.h"

#include <cmath>
#include <numbers>

namespace skv::view {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// Distance from the Earth's centre to the satellite.
double orbitRadius(const GeosProjection& p) {
    return p.perspectiveHeightM + p.semiMajorM;
}

// The unit line of sight of scan angles in the satellite frame: first axis
// toward the Earth's centre, second axis west, third axis north. Which angle
// is applied first is the sweep: a sweep about x turns x first, then y.
struct Direction {
    double toEarth = 0, west = 0, north = 0;
};
Direction lineOfSight(const GeosProjection& p, ScanAngles a) {
    if (p.sweep == GeosProjection::Sweep::X) {
        return {std::cos(a.x) * std::cos(a.y), -std::sin(a.x), std::cos(a.x) * std::sin(a.y)};
    }
    return {std::cos(a.x) * std::cos(a.y), -std::sin(a.x) * std::cos(a.y), std::sin(a.y)};
}

}  // namespace

std::optional<ScanAngles> scanAnglesOf(const GeosProjection& p, GeoPoint point) {
    const double a = p.semiMajorM;
    const double b = p.semiMinorM;
    const double h = orbitRadius(p);
    const double eccentricitySquared = (a * a - b * b) / (a * a);
    const double latitude = point.latitudeDeg * kRadiansPerDegree;
    const double deltaLongitude =
        (point.longitudeDeg - p.satelliteLongitudeDeg) * kRadiansPerDegree;
    // Geocentric latitude and the distance from the Earth's centre.
    const double geocentric = std::atan((b * b) / (a * a) * std::tan(latitude));
    const double radius =
        b / std::sqrt(1.0 - eccentricitySquared * std::cos(geocentric) * std::cos(geocentric));
    const double sx = h - radius * std::cos(geocentric) * std::cos(deltaLongitude);
    const double sy = -radius * std::cos(geocentric) * std::sin(deltaLongitude);
    const double sz = radius * std::sin(geocentric);
    // Behind the limb the line of sight meets the ellipsoid before the point.
    if (h * (h - sx) < sy * sy + (a * a) / (b * b) * sz * sz) {
        return std::nullopt;
    }
    const double range = std::sqrt(sx * sx + sy * sy + sz * sz);
    if (p.sweep == GeosProjection::Sweep::X) {
        return ScanAngles{std::asin(-sy / range), std::atan(sz / sx)};
    }
    return ScanAngles{std::atan(-sy / sx), std::asin(sz / range)};
}

std::optional<GeoPoint> geoOf(const GeosProjection& p, ScanAngles angles) {
    const double a = p.semiMajorM;
    const double b = p.semiMinorM;
    const double h = orbitRadius(p);
    const double flattening = (a * a) / (b * b);
    const Direction d = lineOfSight(p, angles);
    // Where the line of sight first meets the ellipsoid: the nearer root of
    // |satellite - range * d| on (x^2 + y^2) / a^2 + z^2 / b^2 = 1.
    const double qa = d.toEarth * d.toEarth + d.west * d.west + flattening * d.north * d.north;
    const double qb = -2.0 * h * d.toEarth;
    const double qc = h * h - a * a;
    const double discriminant = qb * qb - 4.0 * qa * qc;
    if (discriminant < 0.0) {
        return std::nullopt;
    }
    const double range = (-qb - std::sqrt(discriminant)) / (2.0 * qa);
    const double sx = range * d.toEarth;
    const double sy = range * d.west;
    const double sz = range * d.north;
    const double latitude = std::atan(flattening * sz / std::sqrt((h - sx) * (h - sx) + sy * sy));
    double longitude = p.satelliteLongitudeDeg - std::atan(sy / (h - sx)) / kRadiansPerDegree;
    if (longitude < -180.0) {
        longitude += 360.0;
    } else if (longitude >= 180.0) {
        longitude -= 360.0;
    }
    return GeoPoint{latitude / kRadiansPerDegree, longitude};
}

PixelPoint pixelOf(const PictureExtent& e, ScanAngles angles) {
    // Rows count down from the north edge while y grows northward.
    return {(angles.x - e.xWest) / (e.xEast - e.xWest) * e.width,
            (e.yNorth - angles.y) / (e.yNorth - e.ySouth) * e.height};
}

ScanAngles anglesOf(const PictureExtent& e, PixelPoint pixel) {
    return {e.xWest + pixel.column / e.width * (e.xEast - e.xWest),
            e.yNorth - pixel.row / e.height * (e.yNorth - e.ySouth)};
}

}  // namespace skv::view
