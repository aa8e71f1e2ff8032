// The start-up preference stage over SQLite databases made here, a scripted
// time zone and a fixed clock: whether skv runs, which home it uses and the
// day window it computes. The expected windows come from
// tools/sun_reference.py.

#include "skv/app/preference_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "skv/prefs/prefs_databases.h"
#include "support/fakes.h"

namespace {

using prefstest::AppFolder;
using skv::StageResult;
using skvtest::ScriptedDialogs;

// Serves whatever report the test puts in it and counts the reads. A count of 0 shows that the
// stage ended before it asked for the zone. The preset report means 300 - 60 = 240 minutes, which
// is 4 hours behind UTC.
class ScriptedZone : public skv::TimeZoneSource {
  public:
    skv::ZoneReport report{skv::kTimeZoneIdDaylight, 300, -60};  // US Eastern, summer
    int reads = 0;
    skv::ZoneReport read() override {
        ++reads;
        return report;
    }
};

// An ADMIN record with the given home and run flag.
std::string adminRows(const std::string& hname, const std::string& hstate, const std::string& htype,
                      int skvrun) {
    // The word NULL goes into the statement bare, so a case can store a real database null; other
    // text is quoted. Apostrophes are not doubled, so a name that holds one would break the SQL.
    const auto quoted = [](const std::string& s) { return s == "NULL" ? s : "'" + s + "'"; };
    return "INSERT INTO \"user preferences\" VALUES ('ADMIN', 1, 15, 0, 0, 0, 0, 0, '', '', '0', "
           "'', '', 0, 0, 0, 0, " +
           quoted(hname) + ", " + quoted(hstate) + ", " + quoted(htype) +
           ");"
           "INSERT INTO up2 VALUES ('ADMIN', " +
           std::to_string(skvrun) + ");";
}

// The places of the application with three more cities: one at 0 / 0, one
// on the equator and one beyond the polar circle.
void makePlaces(const AppFolder& folder) {
    prefstest::execSql(folder.placesDb(),
                       std::string(prefstest::kPlacesSql) +
                           "INSERT INTO cities VALUES ('Origin', 'ZZ', 0, 0, 0, NULL, NULL);"
                           "INSERT INTO cities VALUES ('Equator', 'ZZ', 0, 30, 0, NULL, NULL);"
                           "INSERT INTO cities VALUES ('Tromso', 'NO', 70, 20, 0, NULL, NULL);");
}

// The stage learns of the folder only through ctx.appPath, so the path is set and the places are
// made before run(). Each test writes its own user database first, since that is where the cases
// differ.
class PreferenceStage : public ::testing::Test {
  protected:
    PreferenceStage() {
        ctx.appPath = app.path();
        clock.current = {2025, 6, 21, 8, 0, 0, 0};
        makePlaces(app);
    }

    StageResult run() {
        skv::MessageLog log(ctx, clock, skv::DateTimeSeparators{});
        return skv::runPreferenceStage(ctx, {log, dialogs, clock, zone});
    }

    AppFolder app;
    skv::SkvContext ctx;
    skvtest::FakeClock clock;
    ScriptedDialogs dialogs;
    ScriptedZone zone;
};

// The run flag is on here, so the absent preferences row alone ends the stage. The searched text
// runs past the CR LF to the 1 that opens the next line, which pins the line ending as well.
TEST_F(PreferenceStage, MissingAdminRecordEndsAfterTheLogEntry) {
    app.makeUserDb("INSERT INTO up2 VALUES ('ADMIN', -1);");
    EXPECT_EQ(run(), StageResult::End);
    EXPECT_NE(
        app.logText().find("SKV - ADMIN User Preference record not found, ending signon.\r\n1"),
        std::string::npos);
    EXPECT_EQ(zone.reads, 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

// The home is one that the table below resolves, so the end comes from the flag being 0. The
// window keeps its 0 / 0 because nothing was computed.
TEST_F(PreferenceStage, RunFlagZeroEndsSilently) {
    app.makeUserDb(adminRows("Tampa", "FL", "T", 0));
    EXPECT_EQ(run(), StageResult::End);
    EXPECT_EQ(app.logText(), "");
    EXPECT_EQ(zone.reads, 0);
    EXPECT_EQ(ctx.DayWindow.sunrise, 0);
    EXPECT_EQ(ctx.DayWindow.sunset, 0);
}

// A null state fails the read even though the run flag is -1, and the stage ends with a logged
// error. A null home name is treated differently: the table below has it carry on with the default
// place.
TEST_F(PreferenceStage, FailureBeforeTheRunFlagEndsAfterItsReport) {
    app.makeUserDb(adminRows("Tampa", "NULL", "T", -1));
    EXPECT_EQ(run(), StageResult::End);
    EXPECT_NE(app.logText().find("KELEngine error: Invalid use of Null occurred in HTTPFILE1"),
              std::string::npos);
    EXPECT_EQ(zone.reads, 0);
}

// One row of the window table. Sunrise and sunset are minutes after local midnight: 6:34 is 6 * 60
// + 34 = 394 and 20:25 is 20 * 60 + 25 = 1225. The last field is the number of boxes the stage
// must have shown.
struct WindowCase {
    const char* name;
    std::string hname, hstate, htype;
    int skvrun;
    int month, day;
    skv::ZoneReport zone;
    std::vector<int> answers;  // to the dialogs the stage shows
    rt::Int16 sunrise, sunset;
    size_t dialogs;
};

TEST_F(PreferenceStage, ComputesTheDayWindowOfTheHome) {
    // Both zones carry the -60, but it counts only under the daylight id: summer is 300 - 60 = 240
    // minutes or 4 hours, winter stays at 300 minutes or 5 hours.
    constexpr skv::ZoneReport kEasternSummer{skv::kTimeZoneIdDaylight, 300, -60};
    constexpr skv::ZoneReport kEasternWinter{skv::kTimeZoneIdStandard, 300, -60};
    // The first group must fall back to the default place. A missing city does so silently, while
    // a missing county shows a box first. A city stored at 0 / 0 counts as having no position, yet
    // latitude 0 alone is valid, as the equator row shows. Run flags of -1 and 1 both let the
    // stage go on.
    const WindowCase cases[] = {
        // The default place 27 / -82 at 6:34 and 20:25.
        {"no home", "", "", "", -1, 6, 21, kEasternSummer, {}, 394, 1225, 0},
        {"home without a name", "NULL", "FL", "T", -1, 6, 21, kEasternSummer, {}, 394, 1225, 0},
        {"city not found", "Nowhere", "FL", "T", 1, 6, 21, kEasternSummer, {}, 394, 1225, 0},
        {"county not found, Cancel",
         "Nowhere",
         "FL",
         "C",
         -1,
         6,
         21,
         kEasternSummer,
         {skv::kBoxCancel},
         394,
         1225,
         1},
        {"a place at 0 / 0", "Origin", "ZZ", "T", -1, 6, 21, kEasternSummer, {}, 394, 1225, 0},
        {"unknown kind", "Tampa", "FL", "X", -1, 6, 21, kEasternSummer, {}, 394, 1225, 0},
        // Found homes: Tampa 6:34 / 20:29, on the equator 6:03 / 18:10
        // (zone -2: Bias -120), Savannah in winter 7:21 / 17:23.
        {"Tampa", "Tampa", "FL", "T", -1, 6, 21, kEasternSummer, {}, 394, 1229, 0},
        {"equator",
         "Equator",
         "ZZ",
         "L",
         -1,
         3,
         21,
         {skv::kTimeZoneIdStandard, -120, 0},
         {},
         363,
         1090,
         0},
        {"Savannah in winter", "Savannah", "GA", "T", -1, 12, 21, kEasternWinter, {}, 441, 1043, 0},
        // The default place in winter, and with an unknown zone (offset 4).
        {"default in winter", "", "", "", -1, 12, 21, kEasternWinter, {}, 433, 1059, 0},
        {"unknown zone", "", "", "", -1, 6, 21, {skv::kTimeZoneIdUnknown, 0, 0}, {}, 394, 1225, 1},
        // Polar day: no sunrise or sunset, the window stays 0 / 0.
        {"midnight sun",
         "Tromso",
         "NO",
         "T",
         -1,
         6,
         21,
         {skv::kTimeZoneIdDaylight, -60, -60},
         {},
         0,
         0,
         0},
    };
    // Folder, context, clock and dialogs are made anew for each row, so no database, window or
    // shown box carries over to the next.
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder folder;
        makePlaces(folder);
        folder.makeUserDb(adminRows(c.hname, c.hstate, c.htype, c.skvrun));
        skv::SkvContext context;
        context.appPath = folder.path();
        skvtest::FakeClock today;
        // One minute before midnight, the expected window is still that of the same date.
        today.current = {2025, c.month, c.day, 23, 59, 0, 0};
        ScriptedDialogs boxes;
        boxes.answers.assign(c.answers.begin(), c.answers.end());
        ScriptedZone zoneSource;
        zoneSource.report = c.zone;
        skv::MessageLog log(context, today, skv::DateTimeSeparators{});
        // Polar day also continues, with a window of 0 / 0. That is the same window a stopped run
        // leaves, so a caller has to go by the stage result and not by the window.
        EXPECT_EQ(skv::runPreferenceStage(context, {log, boxes, today, zoneSource}),
                  StageResult::Continue);
        EXPECT_EQ(context.DayWindow.sunrise, c.sunrise);
        EXPECT_EQ(context.DayWindow.sunset, c.sunset);
        EXPECT_EQ(boxes.shown.size(), c.dialogs);
        // The cast rounds the double product to single precision; without it the comparison would
        // be with a value that a float cannot hold exactly.
        EXPECT_EQ(context.pi, static_cast<float>(4 * std::atan(1.0)));
        EXPECT_EQ(folder.logText(), "");
    }
}

// The main application's own Jet files: ADMIN's home is the city of Tampa.
TEST(PreferenceStageJet, ComputesTheWindowOfTheSampleHome) {
    // Where the sample databases are absent the test is skipped, not failed, so a passing run does
    // not by itself prove that the Jet path was exercised.
    if (!prefstest::haveJetFixtures()) {
        GTEST_SKIP() << "Jet sample databases not found in " << prefstest::jetDir();
    }
    AppFolder app;
    app.copyJet("userdb.mdb", app.userDb());
    app.copyJetPlaces();
    skv::SkvContext ctx;
    ctx.appPath = app.path();
    skvtest::FakeClock clock;
    clock.current = {2025, 6, 21, 9, 0, 0, 0};
    ScriptedDialogs dialogs;
    ScriptedZone zone;
    skv::MessageLog log(ctx, clock, skv::DateTimeSeparators{});
    EXPECT_EQ(skv::runPreferenceStage(ctx, {log, dialogs, clock, zone}), StageResult::Continue);
    // tools/sun_reference.py 27.95 -82.46 6 21 4: 6:34 and 20:29.
    EXPECT_EQ(ctx.DayWindow.sunrise, 394);
    // The same 394 and 1229 as the SQLite row for Tampa, so both kinds of database must lead to
    // the same window.
    EXPECT_EQ(ctx.DayWindow.sunset, 1229);
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
