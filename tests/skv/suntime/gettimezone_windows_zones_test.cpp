// The Windows time-zone adapter over real zones, under Wine: Wine takes the
// system's zone from TZ when a program starts, so CTest runs this test once
// for each zone with TZ set, and it checks the cases of that zone.
// Zones whose daylight-saving time moves the clock by half an hour (Lord
// Howe) come out wrong under Wine and are checked on Linux only.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>

#include "skv/platform/windows/windows_timezone.h"
#include "skv/suntime/gettimezone.h"
#include "support/fakes.h"

namespace {

std::time_t utcNoon(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    return _mkgmtime(&t);
}

struct ZoneCase {
    const char* zone;
    int month;  // of 2025, on the 15th
    skv::ZoneReport report;
    rt::Int16 zoneOffsetForSun;  // what start-up hands to sun
};

constexpr int kStd = skv::kTimeZoneIdStandard;
constexpr int kDst = skv::kTimeZoneIdDaylight;

const ZoneCase kCases[] = {
    {"America/New_York", 7, {kDst, 300, -60}, 4},
    {"America/New_York", 1, {kStd, 300, -60}, 5},
    {"Europe/Berlin", 1, {kStd, -60, -60}, -1},
    {"Europe/Berlin", 7, {kDst, -60, -60}, -2},
    {"Asia/Tokyo", 1, {kStd, -540, 0}, -9},
    {"UTC", 7, {kStd, 0, 0}, 0},
    {"America/Phoenix", 7, {kStd, 420, 0}, 7},
    {"Australia/Sydney", 1, {kDst, -600, -60}, -11},
    {"Australia/Sydney", 7, {kStd, -600, -60}, -10},
};

TEST(WindowsZones, ReportTheZoneTzNamesAndGiveTheOffsetOfTheDay) {
    const char* tz = std::getenv("TZ");
    if (tz == nullptr)
        GTEST_SKIP() << "runs once for each zone with TZ set (skv_gettimezone_test.TZ.* in CTest)";
    int checked = 0;
    for (const ZoneCase& c : kCases) {
        if (std::string(c.zone) != tz)
            continue;
        SCOPED_TRACE(std::string(c.zone) + " month " + std::to_string(c.month));
        ++checked;
        skv::WindowsTimeZone system(utcNoon(2025, c.month, 15));
        const skv::ZoneReport r = system.read();
        EXPECT_EQ(r.state, c.report.state);
        EXPECT_EQ(r.bias, c.report.bias);
        EXPECT_EQ(r.daylightBias, c.report.daylightBias);

        skv::SkvContext ctx;
        skvtest::ScriptedDialogs dialogs;
        skv::gettimezone(ctx.ZoneState, dialogs, system);
        EXPECT_TRUE(dialogs.shown.empty());
        const auto& z = ctx.ZoneState;
        const int offset =
            z.daylightActive == rt::kTrue ? z.standardOffset - z.daylightAdjust : z.standardOffset;
        EXPECT_EQ(offset, c.zoneOffsetForSun);
    }
    EXPECT_GT(checked, 0) << "no case for TZ=" << tz;
}

}  // namespace
