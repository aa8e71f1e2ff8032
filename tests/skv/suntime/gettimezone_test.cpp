// The time zone: the rules of gettimezone over a scripted zone report, and
// the system adapter over real zones of the system database.

#include "skv/suntime/gettimezone.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <ostream>
#include <string>

#include "runtime/runtime_error.h"
#include "skv/platform/linux/timezone/system_timezone.h"
#include "support/fakes.h"

namespace {

using skvtest::ScriptedDialogs;

class ScriptedZone : public skv::TimeZoneSource {
  public:
    explicit ScriptedZone(skv::ZoneReport r) : report(r) {}
    skv::ZoneReport report;
    bool fail = false;
    skv::ZoneReport read() override {
        if (fail)
            rt::raise(rt::kInvalidProcedureCall);
        return report;
    }
};

struct RoundingCase {
    rt::Int32 state;
    rt::Int32 bias;
    rt::Int32 daylightBias;
    rt::Int16 standardOffset;
    rt::Int16 daylightAdjust;
    rt::Bool16 daylightActive;
};

void PrintTo(const RoundingCase& c, std::ostream* os) {
    *os << "state " << c.state << " bias " << c.bias << " daylight bias " << c.daylightBias;
}

class GettimezoneRounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(GettimezoneRounding, WritesTheBiasesInHoursHalfToEven) {
    const RoundingCase& c = GetParam();
    skv::SkvContext ctx;
    // daylightActive starts opposite to what a known state sets.
    ctx.ZoneState.daylightActive = c.state == skv::kTimeZoneIdDaylight ? rt::kFalse : rt::kTrue;
    ScriptedDialogs dialogs;
    ScriptedZone zone({c.state, c.bias, c.daylightBias});
    skv::gettimezone(ctx, dialogs, zone);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ctx.ZoneState.standardOffset, c.standardOffset);
    EXPECT_EQ(ctx.ZoneState.daylightAdjust, c.daylightAdjust);
    EXPECT_EQ(ctx.ZoneState.daylightActive, c.daylightActive);
}

INSTANTIATE_TEST_SUITE_P(
    Biases, GettimezoneRounding,
    ::testing::Values(
        RoundingCase{skv::kTimeZoneIdDaylight, 300, -60, 5, 1, rt::kTrue},     // US Eastern, summer
        RoundingCase{skv::kTimeZoneIdStandard, 300, -60, 5, 1, rt::kFalse},    // US Eastern, winter
        RoundingCase{skv::kTimeZoneIdStandard, -60, -60, -1, 1, rt::kFalse},   // Central Europe
        RoundingCase{skv::kTimeZoneIdStandard, 210, -60, 4, 1, rt::kFalse},    // 3.5 -> 4
        RoundingCase{skv::kTimeZoneIdStandard, 270, 0, 4, 0, rt::kFalse},      // 4.5 -> 4
        RoundingCase{skv::kTimeZoneIdStandard, -330, 0, -6, 0, rt::kFalse},    // -5.5 -> -6
        RoundingCase{skv::kTimeZoneIdStandard, 90, -30, 2, 0, rt::kFalse},     // 1.5 -> 2, 0.5 -> 0
        RoundingCase{skv::kTimeZoneIdDaylight, -630, -30, -10, 0, rt::kTrue},  // Lord Howe
        RoundingCase{skv::kTimeZoneIdStandard, -345, 0, -6, 0, rt::kFalse},    // -5.75 -> -6
        RoundingCase{skv::kTimeZoneIdDaylight, 150, -90, 2, 2, rt::kTrue}));   // 2.5 -> 2, 1.5 -> 2

TEST(Gettimezone, UnknownZoneWarnsAndAssumesAtlanticLeavingDaylightActiveAlone) {
    skv::SkvContext ctx;
    ctx.ZoneState.daylightActive = rt::kTrue;
    ScriptedDialogs dialogs;
    ScriptedZone zone({skv::kTimeZoneIdUnknown, -540, 0});
    skv::gettimezone(ctx, dialogs, zone);
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown[0].text, "Time Zone Unknown, assuming Atlantic Time Zone");
    EXPECT_EQ(dialogs.shown[0].title, "Warning");
    EXPECT_EQ(dialogs.shown[0].icon, skv::BoxIcon::Critical);
    EXPECT_EQ(dialogs.shown[0].buttons, skv::BoxButtons::Ok);
    EXPECT_EQ(ctx.ZoneState.standardOffset, 4);
    EXPECT_EQ(ctx.ZoneState.daylightAdjust, 1);
    EXPECT_EQ(ctx.ZoneState.daylightActive, rt::kTrue);
}

TEST(Gettimezone, InvalidStateWritesNothing) {
    skv::SkvContext ctx;
    ctx.ZoneState = {7, 3, rt::kTrue};
    ScriptedDialogs dialogs;
    ScriptedZone zone({skv::kTimeZoneIdInvalid, 300, -60});
    skv::gettimezone(ctx, dialogs, zone);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ctx.ZoneState.standardOffset, 7);
    EXPECT_EQ(ctx.ZoneState.daylightAdjust, 3);
    EXPECT_EQ(ctx.ZoneState.daylightActive, rt::kTrue);
}

TEST(Gettimezone, FailuresAskTheProcedureErrorDialog) {
    {  // The system cannot be asked: Cancel leaves the zone as it was.
        skv::SkvContext ctx;
        ctx.ZoneState = {7, 3, rt::kTrue};
        ScriptedDialogs dialogs;
        dialogs.answers = {skv::kBoxCancel};
        ScriptedZone zone({skv::kTimeZoneIdStandard, 300, -60});
        zone.fail = true;
        skv::gettimezone(ctx, dialogs, zone);
        ASSERT_EQ(dialogs.shown.size(), 1U);
        EXPECT_EQ(dialogs.shown[0].text,
                  "Invalid procedure call or argument occurred in zenkmods, General, gettimezone");
        EXPECT_EQ(ctx.ZoneState.standardOffset, 7);
        EXPECT_EQ(ctx.ZoneState.daylightActive, rt::kTrue);
    }
    {  // Retry after a failed read: nothing was reported, as for an unknown zone.
        skv::SkvContext ctx;
        ScriptedDialogs dialogs;
        dialogs.answers = {skv::kBoxRetry, skv::kBoxOk};
        ScriptedZone zone({skv::kTimeZoneIdStandard, -540, 0});
        zone.fail = true;
        skv::gettimezone(ctx, dialogs, zone);
        ASSERT_EQ(dialogs.shown.size(), 2U);
        EXPECT_EQ(dialogs.shown[1].text, "Time Zone Unknown, assuming Atlantic Time Zone");
        EXPECT_EQ(ctx.ZoneState.standardOffset, 4);
        EXPECT_EQ(ctx.ZoneState.daylightAdjust, 1);
    }
    {  // A bias beyond 16 bits of hours: Retry goes on with the daylight bias.
        skv::SkvContext ctx;
        ctx.ZoneState.standardOffset = 7;
        ScriptedDialogs dialogs;
        dialogs.answers = {skv::kBoxRetry};
        ScriptedZone zone({skv::kTimeZoneIdDaylight, 60 * 40000, -60});
        skv::gettimezone(ctx, dialogs, zone);
        ASSERT_EQ(dialogs.shown.size(), 1U);
        EXPECT_EQ(dialogs.shown[0].text, "Overflow occurred in zenkmods, General, gettimezone");
        EXPECT_EQ(ctx.ZoneState.standardOffset, 7);
        EXPECT_EQ(ctx.ZoneState.daylightAdjust, 1);
        EXPECT_EQ(ctx.ZoneState.daylightActive, rt::kTrue);
    }
}

// Sets TZ for one test and puts the previous value back.
class ScopedTz {
  public:
    explicit ScopedTz(const std::string& zone) {
        if (const char* old = getenv("TZ"))
            saved_ = old;
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    ~ScopedTz() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

  private:
    std::optional<std::string> saved_;
};

std::time_t utcNoon(int year, int month, int day) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    return timegm(&t);
}

struct RealZoneCase {
    const char* zone;
    int month;  // of 2025, on the 15th
    skv::ZoneReport report;
    rt::Int16 zoneOffsetForSun;  // what start-up hands to sun
};

void PrintTo(const RealZoneCase& c, std::ostream* os) {
    *os << c.zone << " month " << c.month;
}

class SystemZones : public ::testing::TestWithParam<RealZoneCase> {};

TEST_P(SystemZones, ReportTheZoneAndGiveTheOffsetOfTheDay) {
    const RealZoneCase& c = GetParam();
    ScopedTz tz(c.zone);
    skv::SystemTimeZone system(utcNoon(2025, c.month, 15));
    const skv::ZoneReport r = system.read();
    EXPECT_EQ(r.state, c.report.state);
    EXPECT_EQ(r.bias, c.report.bias);
    EXPECT_EQ(r.daylightBias, c.report.daylightBias);

    skv::SkvContext ctx;
    ScriptedDialogs dialogs;
    skv::gettimezone(ctx, dialogs, system);
    EXPECT_TRUE(dialogs.shown.empty());
    const auto& z = ctx.ZoneState;
    const int offset =
        z.daylightActive == rt::kTrue ? z.standardOffset - z.daylightAdjust : z.standardOffset;
    EXPECT_EQ(offset, c.zoneOffsetForSun);
}

constexpr int kStd = skv::kTimeZoneIdStandard;
constexpr int kDst = skv::kTimeZoneIdDaylight;

INSTANTIATE_TEST_SUITE_P(
    Database, SystemZones,
    ::testing::Values(RealZoneCase{"America/New_York", 7, {kDst, 300, -60}, 4},
                      RealZoneCase{"America/New_York", 1, {kStd, 300, -60}, 5},
                      RealZoneCase{"Europe/Berlin", 1, {kStd, -60, -60}, -1},
                      RealZoneCase{"Europe/Berlin", 7, {kDst, -60, -60}, -2},
                      RealZoneCase{"America/St_Johns", 1, {kStd, 210, -60}, 4},
                      RealZoneCase{"America/St_Johns", 7, {kDst, 210, -60}, 3},
                      RealZoneCase{"Asia/Kolkata", 7, {kStd, -330, 0}, -6},
                      RealZoneCase{"Asia/Tokyo", 1, {kStd, -540, 0}, -9},
                      RealZoneCase{"UTC", 7, {kStd, 0, 0}, 0},
                      RealZoneCase{"America/Phoenix", 7, {kStd, 420, 0}, 7},
                      RealZoneCase{"Australia/Sydney", 1, {kDst, -600, -60}, -11},
                      RealZoneCase{"Australia/Sydney", 7, {kStd, -600, -60}, -10},
                      RealZoneCase{"Europe/Dublin", 1, {kStd, 0, -60}, 0},
                      RealZoneCase{"Europe/Dublin", 7, {kDst, 0, -60}, -1}));

TEST(SystemZones, RestoreTheCallersZone) {
    const char* before = getenv("TZ");
    const std::string saved = before ? before : "";
    { ScopedTz tz("Asia/Tokyo"); }
    const char* after = getenv("TZ");
    EXPECT_EQ(after ? std::string(after) : std::string(), saved);
}

}  // namespace
