// Loading the ADMIN user-preference record from SQLite databases made here
// and from the Jet sample userdb.mdb.

#include "skv/prefs/user_prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "prefs_databases.h"
#include "support/fakes.h"

namespace {

using prefstest::AppFolder;
using skv::PrefsResult;

// Compared both with the message left in the context and, through formatEntry with kind "1", with
// the whole log file.
constexpr const char* kNotFound = "SKV - ADMIN User Preference record not found, ending signon.";

// The constructor points the context at the fixture's own folder, so load() and app.logText() work
// on the same directory. Tests that run a table of cases build a new folder and context for each
// case, so no field or log entry carries over, and share just the clock.
class UserPrefs : public ::testing::Test {
  protected:
    UserPrefs() { ctx.appPath = app.path(); }

    // The log lives for this call alone. What a test checks afterwards is in ctx and in the
    // folder.
    PrefsResult load() {
        skv::MessageLog log(ctx, clock, skv::DateTimeSeparators{});
        return skv::kelreaduserprefs(ctx, log);
    }

    // The message text and kind of the one log entry.
    std::string loggedText() const {
        const std::string entry = app.logText();
        const auto dash = entry.find("- ");
        const auto end = entry.find("\r\n");
        if (dash == std::string::npos || end == std::string::npos)
            return "<no entry>";
        return entry.substr(dash + 2, end - dash - 2);
    }
    std::string loggedKind() const {
        const std::string entry = app.logText();
        const auto end = entry.find("\r\n");
        return end == std::string::npos ? "<no entry>" : entry.substr(end + 2, 1);
    }

    AppFolder app;
    // Expected entries are built by calling formatEntry again after the load, so whatever it takes
    // from the clock has to be the same at both calls.
    skvtest::FakeClock clock;
    skv::SkvContext ctx;
};

// The GUEST row is inserted into up2 ahead of ADMIN and holds 0. A loader that took the first row
// instead of looking for ADMIN would give skvrun 0, not -1.
TEST_F(UserPrefs, LoadsEveryFieldFromItsOwnColumn) {
    app.makeUserDb(std::string(prefstest::kAdminRow) +
                   "INSERT INTO up2 VALUES ('GUEST', 0); INSERT INTO up2 VALUES ('ADMIN', -1);");
    EXPECT_EQ(load(), PrefsResult::Loaded);
    const skv::UserPrefsRecord& p = ctx.userprefs;
    EXPECT_EQ(p.kelpoll, 1);
    EXPECT_EQ(p.kelpollinterval, 15);
    EXPECT_EQ(p.kelpoll2, 2);
    EXPECT_EQ(p.kelpollinterval2, 30);
    EXPECT_EQ(p.kelpoll3, 3);
    EXPECT_EQ(p.kelpollinterval3, 45);
    EXPECT_EQ(p.kelpollhangup, -1);
    EXPECT_EQ(p.kelproxyidaddress, "10.1.2.3");
    EXPECT_EQ(p.kelproxyidname, "proxy.example.net");
    EXPECT_EQ(p.kelproxyport, "8080");
    EXPECT_EQ(p.kelproxyuserid, "puser");
    EXPECT_EQ(p.kelproxypw, "ppass");
    EXPECT_EQ(p.kelproxyauto, -1);
    EXPECT_EQ(p.kelproxytunnel, -1);
    EXPECT_EQ(p.kelproxytype, 2);
    EXPECT_EQ(p.kelstarttimer, 7);
    EXPECT_EQ(p.hname, "Tampa");
    EXPECT_EQ(p.hstate, "FL");
    EXPECT_EQ(p.htype, "T");
    EXPECT_EQ(p.skvrun, -1);
    // A successful load must leave the log empty.
    EXPECT_EQ(app.logText(), "");
}

TEST_F(UserPrefs, ReadsARecordTheProgramMayNotWrite) {
    app.makeUserDb(std::string(prefstest::kAdminRow) + "INSERT INTO up2 VALUES ('ADMIN', 1);");
    // Without a further option the call replaces the whole mode, so only the read bits remain. The
    // rows have to be written before this point.
    std::filesystem::permissions(app.userDb(), std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
    EXPECT_EQ(load(), PrefsResult::Loaded);
    // The flag comes through as the stored 1; it is not turned into the -1 that other tests use.
    EXPECT_EQ(ctx.userprefs.skvrun, 1);
}

// The main application keeps the database open and may be in the middle of
// a change: the committed record is read.
TEST_F(UserPrefs, LoadsWhileTheMainApplicationHasTheDatabaseOpen) {
    app.makeUserDb(std::string(prefstest::kAdminRow) + "INSERT INTO up2 VALUES ('ADMIN', -1);");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(app.userDb().string().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE reserves the right to write, but in SQLite's default journal mode others may
    // still read. The new value 0 is visible to this connection alone until it commits, so the
    // load below must succeed and see -1. An exclusive transaction would shut the reader out.
    ASSERT_EQ(
        sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE up2 SET skvrun = 0 WHERE userid = 'ADMIN';",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    EXPECT_EQ(load(), PrefsResult::Loaded);
    EXPECT_EQ(ctx.userprefs.skvrun, -1);
    EXPECT_EQ(ctx.userprefs.hname, "Tampa");
    // The change is dropped and the handle closed before the fixture is destroyed.
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// The two cases show the order of reading: preferences first, then up2. Without ADMIN preferences
// hname stays empty; without the ADMIN run flag the home is already loaded, so hname is "Tampa"
// while skvrun is still 0.
TEST_F(UserPrefs, MissingAdminRecordLogsAndEndsTheProgram) {
    struct Case {
        const char* name;
        std::string rows;
        const char* expectedHname;  // loaded before the missing record was found
    };
    const Case cases[] = {
        {"no ADMIN preferences",
         "INSERT INTO \"user preferences\" (userid, kelpoll) VALUES ('GUEST', 4);"
         "INSERT INTO up2 VALUES ('ADMIN', -1);",
         ""},
        {"no ADMIN run flag",
         std::string(prefstest::kAdminRow) + "INSERT INTO up2 VALUES ('GUEST', -1);", "Tampa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder folder;
        skv::SkvContext context;
        context.appPath = folder.path();
        folder.makeUserDb(c.rows);
        skv::MessageLog log(context, clock, skv::DateTimeSeparators{});
        // EndProgram is a result for the caller to act on; the process goes on, so the checks
        // below can run.
        EXPECT_EQ(skv::kelreaduserprefs(context, log), PrefsResult::EndProgram);
        EXPECT_EQ(context.logMessage, kNotFound);
        // Compares the whole file, so a second entry would fail the test as well.
        EXPECT_EQ(folder.logText(), log.formatEntry("1", kNotFound));
        EXPECT_EQ(context.userprefs.hname, c.expectedHname);
        EXPECT_EQ(context.userprefs.skvrun, 0);
    }
}

// The name decides for the whole home: with a Null name the stored 'FL' and 'C' are not taken
// over. This is no failure, and the load goes on to read skvrun.
TEST_F(UserPrefs, NullHomeNameEmptiesTheWholeHome) {
    app.makeUserDb(
        "INSERT INTO \"user preferences\" VALUES ('ADMIN', 1, 15, 0, 0, 0, 0, 0, '', '', '0', '', "
        "'', 0, 0, 0, 0, NULL, 'FL', 'C');"
        "INSERT INTO up2 VALUES ('ADMIN', -1);");
    // Old values are put in first, to show that the load clears both fields and does not just
    // leave them alone.
    ctx.userprefs.hstate = "old";
    ctx.userprefs.htype = "old";
    EXPECT_EQ(load(), PrefsResult::Loaded);
    EXPECT_EQ(ctx.userprefs.hname, "");
    EXPECT_EQ(ctx.userprefs.hstate, "");
    EXPECT_EQ(ctx.userprefs.htype, "");
    EXPECT_EQ(ctx.userprefs.skvrun, -1);
}

// Any failure is logged with kind "3" and stops the loading at that step:
// the fields before it hold their values, those after it stay unloaded.
TEST_F(UserPrefs, FailuresAreLoggedAndStopTheLoading) {
    struct Case {
        const char* name;
        std::string sql;  // the whole userdb (empty: no file)
        // Null where the wording is not fixed by the test; then just the start and the end of the
        // message are checked.
        const char* description;
        // Together with hname and htype this marks how far the load came. With kelstarttimer Null,
        // kelproxytype already holds 3 but the home is empty; with a Null state, hname is "Tampa"
        // and htype is still empty.
        rt::Int16 kelproxytype;  // 0: not loaded
        const char* hname;
        const char* htype;
    };
    // A std::string, so that cases can append rows and one can cut the script at "CREATE TABLE
    // up2". That case keeps the preferences and their index, and so fails after the home is
    // loaded.
    const std::string schema = prefstest::kUserDbSchema;
    const Case cases[] = {
        {"Null in one of the sixteen columns",
         schema + "INSERT INTO \"user preferences\" VALUES ('ADMIN', 1, 15, 0, 0, 0, 0, 0, '', '', "
                  "'0', '', '', 0, 0, 3, NULL, 'Tampa', 'FL', 'T');"
                  "INSERT INTO up2 VALUES ('ADMIN', -1);",
         "Invalid use of Null", 3, "", ""},
        {"Null state of a named home",
         schema + "INSERT INTO \"user preferences\" VALUES ('ADMIN', 1, 15, 0, 0, 0, 0, 0, '', '', "
                  "'0', '', '', 0, 0, 3, 0, 'Tampa', NULL, 'T');"
                  "INSERT INTO up2 VALUES ('ADMIN', -1);",
         "Invalid use of Null", 3, "Tampa", ""},
        {"a run flag beyond 16 bits",
         schema + prefstest::kAdminRow + "INSERT INTO up2 VALUES ('ADMIN', 40000);", "Overflow", 2,
         "Tampa", "T"},
        {"no up2 table", schema.substr(0, schema.find("CREATE TABLE up2")) + prefstest::kAdminRow,
         nullptr, 2, "Tampa", "T"},
        {"a table without its index",
         "CREATE TABLE \"user preferences\" (userid TEXT(50), kelpoll SMALLINT);", nullptr, 0, "",
         ""},
        {"no database file", "", nullptr, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolder folder;
        skv::SkvContext context;
        context.appPath = folder.path();
        // The last case needs the file to be absent, and execSql opens with the create flag, so it
        // is not called even with an empty script.
        if (!c.sql.empty())
            prefstest::execSql(folder.userDb(), c.sql);
        skv::MessageLog log(context, clock, skv::DateTimeSeparators{});
        EXPECT_EQ(skv::kelreaduserprefs(context, log), PrefsResult::Failed);
        const std::string tail = " occurred in HTTPFILE1, general, kelreaduserprefs";
        // Guards the subtraction below: with a message shorter than the tail the unsigned
        // difference would wrap round and substr would throw.
        ASSERT_GT(context.logMessage.size(), tail.size());
        // Searching backwards from position 0 can match at the very start only, so this tests for
        // a prefix.
        EXPECT_EQ(context.logMessage.rfind("KELEngine error: ", 0), 0U) << context.logMessage;
        EXPECT_EQ(context.logMessage.substr(context.logMessage.size() - tail.size()), tail);
        if (c.description != nullptr) {
            EXPECT_EQ(context.logMessage, std::string("KELEngine error: ") + c.description + tail);
        }
        EXPECT_EQ(folder.logText(), log.formatEntry("3", context.logMessage));
        EXPECT_EQ(context.userprefs.kelproxytype, c.kelproxytype);
        EXPECT_EQ(context.userprefs.hname, c.hname);
        EXPECT_EQ(context.userprefs.htype, c.htype);
        // The run flag is the last value read, so it is 0 in each case. For 40000, above the
        // 16-bit maximum of 32767, this also shows that no cut-down value is stored.
        EXPECT_EQ(context.userprefs.skvrun, 0);
    }
}

TEST_F(UserPrefs, LoadsTheJetSampleDatabase) {
    if (!prefstest::haveJetFixtures()) {
        GTEST_SKIP() << "Jet sample databases not found in " << prefstest::jetDir();
    }
    // The load works on a copy, so the sample itself is not touched. The skip above leaves the
    // test body, so this line is not reached without the samples.
    app.copyJet("userdb.mdb", app.userDb());
    EXPECT_EQ(load(), PrefsResult::Loaded);
    const skv::UserPrefsRecord& p = ctx.userprefs;
    EXPECT_EQ(p.kelpoll, 1);
    EXPECT_EQ(p.kelpollinterval, 15);
    EXPECT_EQ(p.kelpollhangup, 0);
    EXPECT_EQ(p.kelproxyidaddress, "");
    EXPECT_EQ(p.kelproxyport, "0");
    EXPECT_EQ(p.kelproxytype, 0);
    EXPECT_EQ(p.kelstarttimer, 0);
    EXPECT_EQ(p.hname, "Tampa");
    EXPECT_EQ(p.hstate, "FL");
    EXPECT_EQ(p.htype, "T");
    EXPECT_EQ(p.skvrun, -1);
    EXPECT_EQ(app.logText(), "");
}

}  // namespace
