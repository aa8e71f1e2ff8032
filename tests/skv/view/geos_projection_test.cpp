#include "skv/view/geos_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>

namespace {

using skv::view::anglesOf;
using skv::view::geoOf;
using skv::view::GeoPoint;
using skv::view::GeosProjection;
using skv::view::PictureExtent;
using skv::view::pixelOf;
using skv::view::PixelPoint;
using skv::view::ScanAngles;
using skv::view::scanAnglesOf;

GeosProjection goesAt(double longitude) {
    GeosProjection p;
    p.satelliteLongitudeDeg = longitude;
    return p;
}

// The ABI fixed grid's scan-angle extents (outer pixel edges, radians).
PictureExtent conus(int width, int height) {
    return {-0.101360, 0.128240, 0.038640, 0.044240, width, height};
}
PictureExtent pacificUs(int width, int height) {
    return {-0.070000, 0.128240, 0.070000, 0.044240, width, height};
}
PictureExtent fullDisk(int side) {
    return {-0.151872, 0.151872, 0.151872, -0.151872, side, side};
}

TEST(GeosProjection, GivesTheScanAnglesOfTheAbiWorkedExample) {
    const auto angles = scanAnglesOf(goesAt(-75.0), {33.846162, -84.690932});
    ASSERT_TRUE(angles.has_value());
    EXPECT_NEAR(angles->x, -0.024052, 1e-6);
    EXPECT_NEAR(angles->y, 0.095340, 1e-6);
}

TEST(GeosProjection, GivesThePlaceUnderTheAbiWorkedExample) {
    const auto place = geoOf(goesAt(-75.0), {-0.024052, 0.095340});
    ASSERT_TRUE(place.has_value());
    // The angles are rounded to a microradian, about 36 m on the ground.
    EXPECT_NEAR(place->latitudeDeg, 33.846162, 5e-4);
    EXPECT_NEAR(place->longitudeDeg, -84.690932, 5e-4);
}

TEST(GeosProjection, LooksStraightDownAtTheSubSatellitePoint) {
    const auto angles = scanAnglesOf(goesAt(-137.0), {0.0, -137.0});
    ASSERT_TRUE(angles.has_value());
    EXPECT_NEAR(angles->x, 0.0, 1e-12);
    EXPECT_NEAR(angles->y, 0.0, 1e-12);
}

TEST(GeosProjection, AnglesBeyondTheLimbMissTheEarth) {
    for (const ScanAngles angles :
         {ScanAngles{0.2, 0.0}, ScanAngles{0.0, -0.16}, ScanAngles{0.11, 0.11}}) {
        EXPECT_FALSE(geoOf(goesAt(-75.2), angles).has_value()) << angles.x << ", " << angles.y;
    }
    // Just inside the full disk's corner is still sky, its edge midpoints are Earth.
    EXPECT_FALSE(geoOf(goesAt(-75.2), {0.15, 0.15}).has_value());
    EXPECT_TRUE(geoOf(goesAt(-75.2), {0.150, 0.0}).has_value());
}

// Every visible place comes back from its angles, for both sweep axes.
TEST(GeosProjection, PlacesSurviveTheRoundTripForBothSweeps) {
    for (const auto sweep : {GeosProjection::Sweep::X, GeosProjection::Sweep::Y}) {
        GeosProjection p = goesAt(140.7);
        p.sweep = sweep;
        for (double latitude = -75.0; latitude <= 75.0; latitude += 15.0) {
            for (double longitude = 70.0; longitude <= 210.0; longitude += 10.0) {
                const double wrapped = longitude >= 180.0 ? longitude - 360.0 : longitude;
                const auto angles = scanAnglesOf(p, {latitude, wrapped});
                if (!angles) {
                    continue;
                }
                const auto place = geoOf(p, *angles);
                ASSERT_TRUE(place.has_value()) << latitude << ", " << wrapped;
                EXPECT_NEAR(place->latitudeDeg, latitude, 1e-7);
                EXPECT_NEAR(std::remainder(place->longitudeDeg - wrapped, 360.0), 0.0, 1e-7);
            }
        }
    }
}

// The sweep axis changes the angles of a place off both axes, not of one on them.
TEST(GeosProjection, TheSweepAxisOrdersTheTwoTurns) {
    GeosProjection xSweep = goesAt(0.0);
    GeosProjection ySweep = goesAt(0.0);
    ySweep.sweep = GeosProjection::Sweep::Y;
    const GeoPoint offAxes{45.0, 30.0};
    EXPECT_GT(std::abs(scanAnglesOf(xSweep, offAxes)->x - scanAnglesOf(ySweep, offAxes)->x), 1e-4);
    const GeoPoint onEquator{0.0, 30.0};
    EXPECT_NEAR(scanAnglesOf(xSweep, onEquator)->x, scanAnglesOf(ySweep, onEquator)->x, 1e-12);
}

TEST(GeosProjection, PixelsCountFromTheNorthWestCorner) {
    const PictureExtent e = conus(2500, 1500);
    const PixelPoint northWest = pixelOf(e, {e.xWest, e.yNorth});
    EXPECT_DOUBLE_EQ(northWest.column, 0.0);
    EXPECT_DOUBLE_EQ(northWest.row, 0.0);
    const PixelPoint southEast = pixelOf(e, {e.xEast, e.ySouth});
    EXPECT_NEAR(southEast.column, 2500.0, 1e-9);
    EXPECT_NEAR(southEast.row, 1500.0, 1e-9);
    // North (larger y) is a smaller row.
    EXPECT_LT(pixelOf(e, {0.0, 0.1}).row, pixelOf(e, {0.0, 0.05}).row);
    const ScanAngles centre = anglesOf(e, {1250.0, 750.0});
    EXPECT_NEAR(centre.x, (e.xWest + e.xEast) / 2, 1e-12);
    EXPECT_NEAR(centre.y, (e.yNorth + e.ySouth) / 2, 1e-12);
    const PixelPoint back = pixelOf(e, anglesOf(e, {-40.5, 1612.25}));
    EXPECT_NEAR(back.column, -40.5, 1e-9);
    EXPECT_NEAR(back.row, 1612.25, 1e-9);
}

enum class Seen { Inside, NearEdge, Outside, NotVisible };

const char* nameOf(Seen s) {
    switch (s) {
        case Seen::Inside:
            return "inside";
        case Seen::NearEdge:
            return "near an edge";
        case Seen::Outside:
            return "outside";
        case Seen::NotVisible:
            return "not visible";
    }
    return "?";
}

// Near an edge: inside, but within a twentieth of the picture's size of a border.
Seen whereIs(const GeosProjection& p, const PictureExtent& e, GeoPoint home) {
    const auto angles = scanAnglesOf(p, home);
    if (!angles) {
        return Seen::NotVisible;
    }
    const PixelPoint px = pixelOf(e, *angles);
    if (px.column < 0 || px.row < 0 || px.column >= e.width || px.row >= e.height) {
        return Seen::Outside;
    }
    const double marginColumns = e.width / 20.0;
    const double marginRows = e.height / 20.0;
    if (px.column < marginColumns || px.row < marginRows || px.column > e.width - marginColumns ||
        px.row > e.height - marginRows) {
        return Seen::NearEdge;
    }
    return Seen::Inside;
}

struct HomeCase {
    std::string name;
    GeoPoint home;
    double satelliteLongitude;
    PictureExtent extent;
    Seen expected;
};

void PrintTo(const HomeCase& c, std::ostream* os) {
    *os << c.name;
}

class HomesOnPictures : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomesOnPictures, LandWhereTheMapSaysTheyShould) {
    const HomeCase& c = GetParam();
    EXPECT_STREQ(nameOf(whereIs(goesAt(c.satelliteLongitude), c.extent, c.home)),
                 nameOf(c.expected));
}

constexpr GeoPoint kTampa{27.95, -82.46};
constexpr GeoPoint kPortland{45.52, -122.68};
constexpr GeoPoint kAnchorage{61.22, -149.90};
constexpr GeoPoint kHonolulu{21.31, -157.86};
constexpr GeoPoint kJakartaSea{-10.0, 105.0};  // the far side of the Earth from the Americas
constexpr GeoPoint kQuito{-0.18, -78.47};

INSTANTIATE_TEST_SUITE_P(
    Table, HomesOnPictures,
    ::testing::Values(
        HomeCase{"tampa_east_conus", kTampa, -75.2, conus(2500, 1500), Seen::Inside},
        HomeCase{"tampa_east_full_disk", kTampa, -75.2, fullDisk(1808), Seen::Inside},
        HomeCase{"portland_east_conus", kPortland, -75.2, conus(5000, 3000), Seen::Inside},
        HomeCase{"portland_west_pacific_us", kPortland, -137.0, pacificUs(2500, 1500),
                 Seen::Inside},
        HomeCase{"anchorage_west_full_disk", kAnchorage, -137.0, fullDisk(1808), Seen::NearEdge},
        HomeCase{"anchorage_west_pacific_us", kAnchorage, -137.0, pacificUs(2500, 1500),
                 Seen::Outside},
        HomeCase{"anchorage_east_full_disk", kAnchorage, -75.2, fullDisk(5424), Seen::NotVisible},
        HomeCase{"honolulu_west_full_disk", kHonolulu, -137.0, fullDisk(678), Seen::Inside},
        HomeCase{"honolulu_east_conus", kHonolulu, -75.2, conus(625, 375), Seen::NotVisible},
        HomeCase{"quito_east_conus", kQuito, -75.2, conus(2500, 1500), Seen::Outside},
        HomeCase{"quito_east_full_disk", kQuito, -75.2, fullDisk(10848), Seen::Inside},
        HomeCase{"far_side_west_full_disk", kJakartaSea, -137.0, fullDisk(1808), Seen::NotVisible},
        HomeCase{"far_side_east_full_disk", kJakartaSea, -75.2, fullDisk(1808), Seen::NotVisible}),
    [](const auto& info) { return info.param.name; });

}  // namespace
