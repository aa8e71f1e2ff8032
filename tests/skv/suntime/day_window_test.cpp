// The day window on the computer's clock, with sunrise and sunset as sun()
// works them out: a home far from the computer's time zone gets a window that
// crosses midnight, and the day picture still covers the home's daytime.

#include "skv/suntime/day_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "skv/suntime/sun.h"
#include "support/fakes.h"

namespace {

struct HomeCase {
    const char* name;
    float latitude;
    float longitude;
    rt::Int16 zoneOffset;  // of the computer: hours its clock lies behind UTC
    int hour, minute;      // on the computer's clock
    bool day;
};

void PrintTo(const HomeCase& c, std::ostream* os) {
    *os << c.name;
}

class HomeFarFromTheComputersZone : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeFarFromTheComputersZone, DayPictureFollowsTheHomesSun) {
    const HomeCase& c = GetParam();
    const float pi = static_cast<float>(4 * std::atan(1.0));
    skvtest::ScriptedDialogs dialogs;
    rt::Int16 riseHour = 0, riseMinute = 0, setHour = 0, setMinute = 0;
    skv::sun(pi, dialogs, c.latitude, c.longitude, 6, 21, c.zoneOffset, riseHour, riseMinute,
             setHour, setMinute);
    ASSERT_TRUE(dialogs.shown.empty());
    const skv::DayWindowRecord window{static_cast<rt::Int16>(riseHour * 60 + riseMinute),
                                      static_cast<rt::Int16>(setHour * 60 + setMinute)};
    EXPECT_EQ(skv::inDayPictureWindow(static_cast<rt::Int16>(c.hour * 60 + c.minute), window),
              c.day)
        << "window " << window.sunrise << " to " << window.sunset;
}

// 21 June (tools/sun_reference.py). Honolulu (UTC-10) on a UTC clock:
// sunrise 15:50, sunset 29:16 (5:16 the next day). Tokyo (UTC+9) on a UTC
// clock: sunrise hour -5 minute 25 (19:25 the day before), sunset 10:00.
INSTANTIATE_TEST_SUITE_P(
    June21, HomeFarFromTheComputersZone,
    ::testing::Values(HomeCase{"HonoluluOnUtcAt1600Local", 21.31F, -157.86F, 0, 2, 0, true},
                      HomeCase{"HonoluluOnUtcAtNoonLocal", 21.31F, -157.86F, 0, 22, 0, true},
                      HomeCase{"HonoluluOnUtcAtMidnightLocal", 21.31F, -157.86F, 0, 10, 0, false},
                      HomeCase{"HonoluluOnUtcAt0600Local", 21.31F, -157.86F, 0, 16, 0, false},
                      HomeCase{"TokyoOnUtcAt0800Local", 35.68F, 139.69F, 0, 23, 0, true},
                      HomeCase{"TokyoOnUtcAtNoonLocal", 35.68F, 139.69F, 0, 3, 0, true},
                      HomeCase{"TokyoOnUtcAtMidnightLocal", 35.68F, 139.69F, 0, 15, 0, false},
                      HomeCase{"TampaOnItsOwnZoneAtNoon", 27.95F, -82.46F, 4, 12, 0, true},
                      HomeCase{"TampaOnItsOwnZoneAt2330", 27.95F, -82.46F, 4, 23, 30, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct WindowCase {
    const char* name;
    rt::Int16 sunrise, sunset, now;
    bool day;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class DayWindowEdges : public ::testing::TestWithParam<WindowCase> {};

TEST_P(DayWindowEdges, BothEndsIncludedOnTheTwentyFourHourClock) {
    const WindowCase& c = GetParam();
    EXPECT_EQ(skv::inDayPictureWindow(c.now, {c.sunrise, c.sunset}), c.day);
}

INSTANTIATE_TEST_SUITE_P(Table, DayWindowEdges,
                         ::testing::Values(
                             // Inside one day: 06:30 to 19:45, the day picture from 07:30 to 18:45.
                             WindowCase{"OneMinuteBeforeTheStart", 390, 1185, 449, false},
                             WindowCase{"TheStart", 390, 1185, 450, true},
                             WindowCase{"TheEnd", 390, 1185, 1125, true},
                             WindowCase{"OneMinuteAfterTheEnd", 390, 1185, 1126, false},
                             // Sunset past 24:00: the day picture from 17:49 to 03:44.
                             WindowCase{"PastMidnightBeforeTheStart", 1009, 1724, 1068, false},
                             WindowCase{"PastMidnightTheStart", 1009, 1724, 1069, true},
                             WindowCase{"PastMidnightAtMidnight", 1009, 1724, 0, true},
                             WindowCase{"PastMidnightTheEnd", 1009, 1724, 224, true},
                             WindowCase{"PastMidnightAfterTheEnd", 1009, 1724, 225, false},
                             // Sunrise before 0:00: the day picture from 21:35 to 08:30.
                             WindowCase{"BeforeMidnightTheStart", -205, 570, 1295, true},
                             WindowCase{"BeforeMidnightBeforeTheStart", -205, 570, 1294, false},
                             WindowCase{"BeforeMidnightTheEnd", -205, 570, 510, true},
                             WindowCase{"BeforeMidnightAfterTheEnd", -205, 570, 511, false},
                             // No sunrise or sunset, and a day shorter than two hours: night.
                             WindowCase{"NoSunriseAtNoon", 0, 0, 720, false},
                             WindowCase{"NoSunriseAtMidnight", 0, 0, 0, false},
                             WindowCase{"ShortDay", 700, 810, 755, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClockMinute, TakesMinutesOutsideTheDayToTheClock) {
    EXPECT_EQ(skv::clockMinute(-205), 1235);
    EXPECT_EQ(skv::clockMinute(1724), 284);
    EXPECT_EQ(skv::clockMinute(0), 0);
    EXPECT_EQ(skv::clockMinute(1439), 1439);
    EXPECT_EQ(skv::clockMinute(1440), 0);
    EXPECT_EQ(skv::clockMinute(-1), 1439);
}

}  // namespace
