// The time zone: the rules of gettimezone over a scripted zone report. The
// system adapters over real zones are in the *_zones_test files.

#include "skv/suntime/gettimezone.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "runtime/runtime_error.h"
#include "support/fakes.h"

namespace {

using skvtest::ScriptedDialogs;

// Hands out a fixed report, or raises a runtime error while fail is set. The flag stays set after
// a failure, so a second read would raise again.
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

// The first three fields are the zone report in minutes, the last three the state expected from it
// in hours.
struct RoundingCase {
    rt::Int32 state;
    rt::Int32 bias;
    rt::Int32 daylightBias;
    rt::Int16 standardOffset;
    rt::Int16 daylightAdjust;
    rt::Bool16 daylightActive;
};

// Rows carry no name, so a failing one is identified by its inputs.
void PrintTo(const RoundingCase& c, std::ostream* os) {
    *os << "state " << c.state << " bias " << c.bias << " daylight bias " << c.daylightBias;
}

class GettimezoneRounding : public ::testing::TestWithParam<RoundingCase> {};

// Each bias is divided by 60 and rounded by itself, a half going to the even hour. The daylight
// bias also changes sign, so -60 becomes an adjustment of 1. For Lord Howe, -630 is -10.5 hours
// and gives -10, while -30 is half an hour and gives 0, so its daylight time changes nothing in
// the offset.
TEST_P(GettimezoneRounding, WritesTheBiasesInHoursHalfToEven) {
    const RoundingCase& c = GetParam();
    skv::SkvContext ctx;
    // daylightActive starts opposite to what a known state sets.
    ctx.ZoneState.daylightActive = c.state == skv::kTimeZoneIdDaylight ? rt::kFalse : rt::kTrue;
    ScriptedDialogs dialogs;
    ScriptedZone zone({c.state, c.bias, c.daylightBias});
    skv::gettimezone(ctx.ZoneState, dialogs, zone);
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
    // The bias of -540 would give -9 if it were used. The expected 4 and 1 show that an unknown
    // state makes gettimezone ignore the reported biases.
    ScriptedZone zone({skv::kTimeZoneIdUnknown, -540, 0});
    skv::gettimezone(ctx.ZoneState, dialogs, zone);
    // Stops the test here if no dialog was shown, since the checks below index into the list.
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
    // The report below would give 5 and 1, so 7 and 3 remain only if neither field is written.
    // Unlike the unknown state, the invalid one shows no warning either.
    ctx.ZoneState = {7, 3, rt::kTrue};
    ScriptedDialogs dialogs;
    ScriptedZone zone({skv::kTimeZoneIdInvalid, 300, -60});
    skv::gettimezone(ctx.ZoneState, dialogs, zone);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ctx.ZoneState.standardOffset, 7);
    EXPECT_EQ(ctx.ZoneState.daylightAdjust, 3);
    EXPECT_EQ(ctx.ZoneState.daylightActive, rt::kTrue);
}

// Three failures, each with its own state and dialogs. Cancel ends the routine with the zone as it
// was, while Retry does not repeat the failed statement but goes on with what follows it.
TEST(Gettimezone, FailuresAskTheProcedureErrorDialog) {
    {  // The system cannot be asked: Cancel leaves the zone as it was.
        skv::SkvContext ctx;
        ctx.ZoneState = {7, 3, rt::kTrue};
        ScriptedDialogs dialogs;
        dialogs.answers = {skv::kBoxCancel};
        ScriptedZone zone({skv::kTimeZoneIdStandard, 300, -60});
        zone.fail = true;
        skv::gettimezone(ctx.ZoneState, dialogs, zone);
        ASSERT_EQ(dialogs.shown.size(), 1U);
        EXPECT_EQ(dialogs.shown[0].text,
                  "Invalid procedure call or argument occurred in zenkmods, General, gettimezone");
        EXPECT_EQ(ctx.ZoneState.standardOffset, 7);
        EXPECT_EQ(ctx.ZoneState.daylightActive, rt::kTrue);
    }
    {  // Retry after a failed read: nothing was reported, as for an unknown zone.
        skv::SkvContext ctx;
        ScriptedDialogs dialogs;
        // One answer for each dialog in order: Retry for the failed read, then Ok for the
        // unknown-zone warning.
        dialogs.answers = {skv::kBoxRetry, skv::kBoxOk};
        ScriptedZone zone({skv::kTimeZoneIdStandard, -540, 0});
        zone.fail = true;
        skv::gettimezone(ctx.ZoneState, dialogs, zone);
        // A repeated read would raise again and bring up a second error dialog. The second dialog
        // is the warning instead, so Retry went on past the read.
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
        // 2,400,000 minutes are 40,000 hours, more than the 32,767 a 16-bit integer holds, so
        // storing the standard offset overflows.
        ScriptedZone zone({skv::kTimeZoneIdDaylight, 60 * 40000, -60});
        skv::gettimezone(ctx.ZoneState, dialogs, zone);
        ASSERT_EQ(dialogs.shown.size(), 1U);
        EXPECT_EQ(dialogs.shown[0].text, "Overflow occurred in zenkmods, General, gettimezone");
        // The failed statement leaves the old 7 in place, while the daylight bias of -60 after it
        // is still turned into 1 and the daylight flag is set.
        EXPECT_EQ(ctx.ZoneState.standardOffset, 7);
        EXPECT_EQ(ctx.ZoneState.daylightAdjust, 1);
        EXPECT_EQ(ctx.ZoneState.daylightActive, rt::kTrue);
    }
}

}  // namespace
