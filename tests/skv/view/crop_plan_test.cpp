#include "skv/view/crop_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace skv::view {
namespace {

GeosProjection satelliteAt(double longitude) {
    GeosProjection p;
    p.satelliteLongitudeDeg = longitude;
    return p;
}

// GOES-East's continental-US sector at 1 km (5000 x 3000) and a full disk at
// 2 km (5424 x 5424), their outer edges in scan angles.
const PictureExtent kConus{-0.101360, 0.128240, 0.038640, 0.044240, 5000, 3000};
const PictureExtent kFullDisk{-0.151872, 0.151872, 0.151872, -0.151872, 5424, 5424};
// A 600 x 600 regional sector of 1 km pixels around Florida.
const PictureExtent kSector{-0.020, 0.085, -0.003200, 0.068200, 600, 600};

GeoPoint atPixel(const GeosProjection& p, const PictureExtent& e, PixelPoint pixel) {
    return *geoOf(p, anglesOf(e, pixel));
}

struct Case {
    std::string name;
    GeosProjection projection;
    PictureExtent extent;
    GeoPoint home;
    double spanKm;
    int monitorWidth, monitorHeight;
    FallBack expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Case> cases() {
    const GeosProjection east = satelliteAt(-75.2);
    const GeosProjection west = satelliteAt(-137.0);
    const GeoPoint tampa{27.95, -82.46};
    return {
        {"Tampa 1500 km on a wide monitor", east, kConus, tampa, 1500, 1920, 1080, FallBack::None},
        {"Tampa 600 km on a portrait monitor", east, kConus, tampa, 600, 1080, 1920,
         FallBack::None},
        {"Tampa 3000 km on an ultra-wide monitor", east, kConus, tampa, 3000, 3440, 1440,
         FallBack::None},
        {"Honolulu on the western full disk",
         west,
         kFullDisk,
         {21.31, -157.86},
         3000,
         1920,
         1200,
         FallBack::None},
        {"a span wider than the sector", east, kSector, atPixel(east, kSector, {300, 300}), 3000,
         1920, 1080, FallBack::None},
        {"a window moved in from the west edge", east, kConus, atPixel(east, kConus, {300, 1500}),
         1500, 1920, 1080, FallBack::None},
        {"Tokyo, behind the eastern satellite's horizon",
         east,
         kConus,
         {35.68, 139.69},
         1500,
         1920,
         1080,
         FallBack::NotVisible},
        {"London, seen but outside the US sector",
         east,
         kConus,
         {51.51, -0.13},
         1500,
         1920,
         1080,
         FallBack::Outside},
        {"Lima, south of the US sector",
         east,
         kConus,
         {-12.05, -77.04},
         1500,
         1920,
         1080,
         FallBack::Outside},
        {"ten pixels from the west edge", east, kConus, atPixel(east, kConus, {10, 1500}), 1500,
         1920, 1080, FallBack::NearEdge},
        {"ten pixels from the bottom edge", east, kConus, atPixel(east, kConus, {2500, 2990}), 600,
         1920, 1080, FallBack::NearEdge},
    };
}

class CropPlanTable : public ::testing::TestWithParam<Case> {};

TEST_P(CropPlanTable, ChoosesTheWindowOrSaysWhyNot) {
    const Case& c = GetParam();
    const CropPlan plan =
        planCrop({c.projection, c.extent, c.home, c.spanKm, c.monitorWidth, c.monitorHeight});
    ASSERT_EQ(plan.fallBack, c.expected);
    const PixelRect whole{0, 0, static_cast<double>(c.extent.width),
                          static_cast<double>(c.extent.height)};
    if (!plan.aroundHome()) {
        EXPECT_EQ(plan.source, whole);
        EXPECT_FALSE(describeFallBack(plan.fallBack).empty());
        return;
    }
    const PixelRect& s = plan.source;
    // The monitor's shape, inside the picture, the home well inside it.
    EXPECT_NEAR(s.width / s.height, static_cast<double>(c.monitorWidth) / c.monitorHeight, 1e-9);
    EXPECT_GE(s.left, 0);
    EXPECT_GE(s.top, 0);
    EXPECT_LE(s.left + s.width, whole.width + 1e-9);
    EXPECT_LE(s.top + s.height, whole.height + 1e-9);
    EXPECT_GE((plan.home.column - s.left) / s.width, kMinimumHomeMargin);
    EXPECT_LE((plan.home.column - s.left) / s.width, 1 - kMinimumHomeMargin);
    EXPECT_GE((plan.home.row - s.top) / s.height, kMinimumHomeMargin);
    EXPECT_LE((plan.home.row - s.top) / s.height, 1 - kMinimumHomeMargin);
    const bool fitsWhole = s.width < whole.width - 1e-6 && s.height < whole.height - 1e-6;
    if (fitsWhole) {
        // The span is measured across at the home.
        EXPECT_NEAR(s.width * plan.kmPerPixel, c.spanKm, c.spanKm * 1e-9);
    } else {
        EXPECT_LT(s.width * plan.kmPerPixel, c.spanKm);
    }
    const bool centred = std::abs(s.left + s.width / 2 - plan.home.column) < 1e-6 &&
                         std::abs(s.top + s.height / 2 - plan.home.row) < 1e-6;
    const bool touchesEdge = s.left < 1e-6 || s.top < 1e-6 ||
                             s.left + s.width > whole.width - 1e-6 ||
                             s.top + s.height > whole.height - 1e-6;
    EXPECT_TRUE(centred || touchesEdge) << "a window is only moved off the home at an edge";
}

INSTANTIATE_TEST_SUITE_P(Homes, CropPlanTable, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string n;
    for (char ch : info.param.name) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

TEST(CropPlan, KilometresPerPixelGrowAwayFromTheSubSatellitePoint) {
    const GeosProjection east = satelliteAt(-75.2);
    const CropPlan nearby = planCrop({east, kFullDisk, {0.5, -75.0}, 1500, 1920, 1080});
    const CropPlan far = planCrop({east, kFullDisk, {0.5, -25.0}, 1500, 1920, 1080});
    ASSERT_TRUE(nearby.aroundHome());
    ASSERT_TRUE(far.aroundHome());
    // Two-kilometre pixels under the satellite; a view far to the east
    // stretches them across.
    EXPECT_NEAR(nearby.kmPerPixel, 2.0, 0.05);
    EXPECT_GT(far.kmPerPixel, nearby.kmPerPixel * 1.2);
    EXPECT_LT(far.source.width, nearby.source.width);
}

TEST(CropPlan, TheWindowIsMovedInwardNotCut) {
    const GeosProjection east = satelliteAt(-75.2);
    const CropPlan plan =
        planCrop({east, kConus, atPixel(east, kConus, {300, 1500}), 1500, 1920, 1080});
    ASSERT_TRUE(plan.aroundHome());
    EXPECT_DOUBLE_EQ(plan.source.left, 0);
    EXPECT_NEAR(plan.home.column, 300, 1e-6);
    EXPECT_LT(plan.home.column, plan.source.width / 2);
}

TEST(CropPlan, GreatCircleDistances) {
    // One degree of a meridian, and a quarter of the equator.
    EXPECT_NEAR(distanceKm({0, 0}, {1, 0}), 111.195, 0.01);
    EXPECT_NEAR(distanceKm({0, 0}, {0, 90}), 10007.5, 0.5);
    EXPECT_NEAR(distanceKm({0, 179.5}, {0, -179.5}), 111.195, 0.01);
}

}  // namespace
}  // namespace skv::view
