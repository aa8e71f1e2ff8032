// Sunrise and sunset: one table of places and days whose expected times come
// from tools/sun_reference.py (an independent computation of the same steps
// with 32-bit float stores), a check against a standard solar algorithm, and
// the error tail.

#include "skv/suntime/sun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "support/fakes.h"

namespace {

using rt::Int16;
using skvtest::ScriptedDialogs;

// pi as start-up passes it.
const float kPi = static_cast<float>(4 * std::atan(1.0));

struct SunCase {
    float latitude;
    float longitude;
    Int16 month;
    Int16 day;
    Int16 zoneOffset;
    bool written;  // false: the sun does not both rise and set, outputs untouched
    Int16 riseHour;
    Int16 riseMinute;
    Int16 setHour;
    Int16 setMinute;
};

// Rows printed by tools/sun_reference.py (its built-in cases).
constexpr SunCase kSunCases[] = {
    // The default place at both solstices: 6:34 / 20:25 (day window 394 and
    // 1225) in daylight time, 7:13 / 17:39 in standard time.
    {27.0F, -82.0F, 6, 21, 4, true, 6, 34, 20, 25},
    {27.0F, -82.0F, 12, 21, 5, true, 7, 13, 17, 39},
    // Leap years are not counted: 29 February is 1 March.
    {27.0F, -82.0F, 2, 29, 4, true, 7, 51, 19, 28},
    {27.0F, -82.0F, 3, 1, 4, true, 7, 51, 19, 28},
    // Polar day and polar night.
    {70.0F, 20.0F, 6, 21, -1, false, 0, 0, 0, 0},
    {70.0F, 20.0F, 12, 21, -1, false, 0, 0, 0, 0},
    {69.65F, 18.96F, 5, 25, -2, false, 0, 0, 0, 0},
    {-77.85F, 166.67F, 6, 21, -12, false, 0, 0, 0, 0},
    // A rise half an hour before midnight is hour -1, minute 30.
    {0.0F, 98.3F, 3, 21, 0, true, -1, 30, 11, 37},
    // Places across latitudes, longitudes and zones.
    {27.95F, -82.46F, 3, 20, 4, true, 7, 33, 19, 40},
    {40.71F, -74.01F, 1, 15, 5, true, 7, 17, 16, 52},
    {40.71F, -74.01F, 7, 4, 4, true, 5, 30, 20, 30},
    {47.61F, -122.33F, 6, 21, 7, true, 5, 11, 21, 10},
    {47.61F, -122.33F, 12, 21, 8, true, 7, 54, 16, 20},
    {61.22F, -149.9F, 12, 21, 9, true, 10, 14, 15, 41},
    {64.84F, -147.72F, 6, 21, 8, true, 2, 57, 24, 47},
    {21.31F, -157.86F, 9, 1, 10, true, 6, 14, 18, 47},
    {19.43F, -99.13F, 4, 10, 6, true, 6, 22, 18, 52},
    {51.48F, 0.0F, 3, 21, 0, true, 6, 0, 18, 13},
    {52.52F, 13.4F, 6, 21, -2, true, 4, 43, 21, 33},
    {52.52F, 13.4F, 12, 21, -1, true, 8, 14, 15, 53},
    {59.33F, 18.07F, 11, 5, -1, true, 7, 16, 15, 46},
    {0.0F, 36.82F, 3, 21, -3, true, 6, 36, 18, 43},
    {-1.29F, 36.82F, 9, 23, -3, true, 6, 21, 18, 28},
    {-33.87F, 151.21F, 1, 1, -11, true, 5, 47, 20, 9},
    {-33.87F, 151.21F, 6, 21, -10, true, 6, 59, 16, 53},
    {-54.8F, -68.3F, 12, 21, 3, true, 4, 51, 22, 11},
    {-34.6F, -58.38F, 8, 31, 3, true, 7, 13, 18, 33},
    {35.68F, 139.69F, 2, 28, -9, true, 6, 13, 17, 34},
    {28.61F, 77.21F, 10, 31, -5, true, 6, 2, 17, 7},
    {43.0F, -130.0F, 6, 1, 7, true, 6, 3, 21, 12},
    {10.0F, 100.0F, 5, 15, 5, true, -7, 59, 6, 33},
    {30.0F, -170.0F, 12, 31, 5, true, 13, 15, 23, 30},
};

void PrintTo(const SunCase& c, std::ostream* os) {
    *os << c.latitude << "/" << c.longitude << " on " << c.month << "-" << c.day << " offset "
        << c.zoneOffset;
}

class SunTable : public ::testing::TestWithParam<SunCase> {};

TEST_P(SunTable, GivesTheReferenceTimesOrLeavesTheOutputsAlone) {
    const SunCase& c = GetParam();
    ScriptedDialogs dialogs;
    // Values that no computation gives, to see which outputs were written.
    Int16 riseHour = 111, riseMinute = 222, setHour = 333, setMinute = 444;
    skv::sun(kPi, dialogs, c.latitude, c.longitude, c.month, c.day, c.zoneOffset, riseHour,
             riseMinute, setHour, setMinute);
    EXPECT_TRUE(dialogs.shown.empty());
    if (c.written) {
        EXPECT_EQ(riseHour, c.riseHour);
        EXPECT_EQ(riseMinute, c.riseMinute);
        EXPECT_EQ(setHour, c.setHour);
        EXPECT_EQ(setMinute, c.setMinute);
    } else {
        EXPECT_EQ(riseHour, 111);
        EXPECT_EQ(riseMinute, 222);
        EXPECT_EQ(setHour, 333);
        EXPECT_EQ(setMinute, 444);
    }
}

std::string caseName(const ::testing::TestParamInfo<SunCase>& info) {
    return "row" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Reference, SunTable, ::testing::ValuesIn(kSunCases), caseName);

// The general solar position formulas of the NOAA Global Monitoring
// Division: sunrise and sunset in minutes after local midnight for the sun's
// centre 0.833 degrees below the horizon, in a common year.
struct NoaaTimes {
    double rise;
    double set;
};

NoaaTimes noaaSunTimes(double latitude, double longitude, int dayOfYear, int zoneOffset) {
    const double pi = std::acos(-1.0);
    const double g = 2 * pi / 365 * (dayOfYear - 1);
    const double eqTime = 229.18 * (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) -
                                    0.014615 * std::cos(2 * g) - 0.040849 * std::sin(2 * g));
    const double decl = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) -
                        0.006758 * std::cos(2 * g) + 0.000907 * std::sin(2 * g) -
                        0.002697 * std::cos(3 * g) + 0.00148 * std::sin(3 * g);
    const double lat = latitude * pi / 180;
    const double cosHa = std::cos(90.833 * pi / 180) / (std::cos(lat) * std::cos(decl)) -
                         std::tan(lat) * std::tan(decl);
    const double ha = std::acos(cosHa) * 180 / pi;
    return {720 - 4 * (longitude + ha) - eqTime - zoneOffset * 60,
            720 - 4 * (longitude - ha) - eqTime - zoneOffset * 60};
}

TEST(Sun, StaysWithinFiveMinutesOfTheNoaaAlgorithmAtMidLatitudes) {
    constexpr int kDaysBeforeMonth[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    ScriptedDialogs dialogs;
    for (float latitude = -50.0F; latitude <= 50.0F; latitude += 12.5F) {
        for (const float longitude : {-122.0F, -82.0F, -3.5F, 13.4F, 77.2F, 151.2F}) {
            for (Int16 month = 1; month <= 12; ++month) {
                for (const Int16 day : {Int16{3}, Int16{17}, Int16{28}}) {
                    const Int16 zone = static_cast<Int16>(-std::lround(longitude / 15));
                    Int16 rh = 0, rm = 0, sh = 0, sm = 0;
                    skv::sun(kPi, dialogs, latitude, longitude, month, day, zone, rh, rm, sh, sm);
                    const NoaaTimes ref =
                        noaaSunTimes(latitude, longitude, kDaysBeforeMonth[month - 1] + day, zone);
                    SCOPED_TRACE(testing::Message()
                                 << latitude << "/" << longitude << " on " << month << "-" << day);
                    EXPECT_NEAR(rh * 60 + rm, ref.rise, 5.0);
                    EXPECT_NEAR(sh * 60 + sm, ref.set, 5.0);
                }
            }
        }
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(Sun, ReadsPiFromItsArgument) {
    // Start-up sets pi before the call; a pi that is still 0 makes
    // deg = 1 / rad a division by zero.
    ScriptedDialogs dialogs;
    Int16 rh = 111, rm = 222, sh = 333, sm = 444;
    skv::sun(0.0F, dialogs, 27.0F, -82.0F, 6, 21, 4, rh, rm, sh, sm);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown[0].text, "Division by zero occurred in QXMAIN, General, sun");
    EXPECT_EQ(rh, 111);
}

// An overflow of 18 - zoneOffset after the rise was written: Cancel keeps
// the rise and leaves the set alone; Retry goes on with a set of 0 (the value
// the failed statement left), so the set reads 0:00.
TEST(Sun, OverflowAfterTheRiseAsksAndCancelKeepsWhatWasWritten) {
    for (const int answer : {skv::kBoxCancel, skv::kBoxRetry}) {
        ScriptedDialogs dialogs;
        dialogs.answers = {answer};
        Int16 rh = 111, rm = 222, sh = 333, sm = 444;
        // tools/sun_reference.py 27 -82 6 21 -32755: rise 32765:34, then overflow.
        skv::sun(kPi, dialogs, 27.0F, -82.0F, 6, 21, -32755, rh, rm, sh, sm);
        ASSERT_EQ(dialogs.shown.size(), 1U);
        EXPECT_EQ(dialogs.shown[0].text, "Overflow occurred in QXMAIN, General, sun");
        EXPECT_EQ(dialogs.shown[0].title, "Application Error");
        EXPECT_EQ(rh, 32765);
        EXPECT_EQ(rm, 34);
        if (answer == skv::kBoxCancel) {
            EXPECT_EQ(sh, 333);
            EXPECT_EQ(sm, 444);
        } else {
            EXPECT_EQ(sh, 0);
            EXPECT_EQ(sm, 0);
        }
    }
}

TEST(Sun, MonthBeyondSixteenBitProductIsAnOverflowAndCancelWritesNothing) {
    ScriptedDialogs dialogs;
    dialogs.answers = {skv::kBoxCancel};
    Int16 rh = 111, rm = 222, sh = 333, sm = 444;
    skv::sun(kPi, dialogs, 27.0F, -82.0F, 120, 1, 5, rh, rm, sh, sm);
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown[0].text, "Overflow occurred in QXMAIN, General, sun");
    EXPECT_EQ(rh, 111);
    EXPECT_EQ(sm, 444);
}

// At this latitude X comes out as exactly 1 (found with the reference
// script): |X| == 1 is not a polar day, it goes on and divides by zero.
TEST(Sun, XOfExactlyOneDividesByZero) {
    for (const int answer : {skv::kBoxCancel, skv::kBoxRetry}) {
        ScriptedDialogs dialogs;
        dialogs.answers = {answer};
        Int16 rh = 111, rm = 222, sh = 333, sm = 444;
        skv::sun(kPi, dialogs, 65.72906494140625F, 105.0F, 6, 21, 0, rh, rm, sh, sm);
        ASSERT_EQ(dialogs.shown.size(), 1U);
        EXPECT_EQ(dialogs.shown[0].text, "Division by zero occurred in QXMAIN, General, sun");
        if (answer == skv::kBoxCancel) {
            EXPECT_EQ(rh, 111);
            EXPECT_EQ(sh, 333);
        } else {
            // Retry: A stays 0, so rise and set are local noon -/+ 6 hours.
            EXPECT_EQ(sh - rh, 12);
        }
    }
}

}  // namespace
