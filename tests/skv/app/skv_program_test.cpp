// The program object over recording fakes and small SQLite databases: the
// order of start-up, the end at start, tray commands that wait for start-up,
// the control channel's requests, and the end of a run.

#include "skv/app/skv_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app_fakes.h"
#include "program_fakes.h"
#include "skv/prefs/prefs_databases.h"
#include "skv/retrieval/fake_http_component.h"
#include "support/captured_diagnostics.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "update/update_fakes.h"

namespace {

namespace fs = std::filesystem;
using skv::LockOutcome;
using skv::MenuCommand;
using skv::SkvProgram;
using skvtest::Journal;

// A constant summer zone, so the preference stage gets a known offset without a zone box.
class SummerZone : public skv::TimeZoneSource {
  public:
    skv::ZoneReport read() override { return {skv::kTimeZoneIdDaylight, 300, -60}; }
};

// The ADMIN record with the run flag given.
std::string userRows(int skvrun) {
    return std::string(prefstest::kAdminRow) + "INSERT INTO up2 VALUES ('ADMIN', " +
           std::to_string(skvrun) + ");";
}

bool isEmptyFolder(const fs::path& folder) {
    return fs::is_empty(folder);
}

// The journals are declared before the fakes that refer to them, and the program comes last
// because it is built from all the others; members are destroyed in reverse, so it also goes
// first. The pictures record into cycleEvents, which keeps their entries out of the journal that
// the order checks compare.
struct Program : ::testing::Test {
    prefstest::AppFolder app;
    skvtest::TempDir work;
    Journal journal;
    skvtest::Events cycleEvents;
    skvtest::FakeTray tray{journal};
    skvtest::FakeNotifier notifier{journal};
    skvtest::FakeTimer timer{journal};
    skvtest::ScriptedDialogs dialogs;
    skvtest::FakeFolders folders{journal};
    skvtest::FakeProtector protector;
    skvtest::FakeEnd end{journal};
    skvtest::FakeClock clock;
    // Each wait of a look-up lets a second pass.
    skvtest::CountingPump pump{&clock, 1000};
    skvtest::FakeHttpComponent http;
    skvtest::FakeLookup lookup{journal};
    skvtest::FakePictures pictures{cycleEvents};
    skvtest::FakeDesktopWallpaper wallpaper{journal};
    skvtest::FakeSatUrlDialog saturl;
    skvtest::FakeLock lock{journal};
    skvtest::FakeAppFolder appFolder{journal};
    SummerZone zone;
    skvtest::FakeSession session{journal};
    skvtest::FakeMemory memory{journal};
    skvtest::FakeDesktopNotifier notices{journal};
    SkvProgram program{{tray,      notifier,  timer,    dialogs,   folders,
                        protector, end,       pump,     clock,     skv::DateTimeSeparators{},
                        http,      lookup,    pictures, wallpaper, saturl,
                        lock,      appFolder, zone,     session,   memory,
                        notices},
                       [](const std::string&) {}};

    // This runs after the program has been constructed, which works because the program asks for
    // the folder paths during start() and not earlier. The trailing slash belongs to the temp path
    // and shows up again in the expected journal entries. The run flag of -1 lets start() get as
    // far as Running.
    void SetUp() override {
        appFolder.report.appPath = app.path();
        folders.tempPath = work.str() + "/";
        app.makeSqlitePlaces();
        app.makeUserDb(userRows(-1));
    }
    std::size_t count(const std::string& entry) const {
        return static_cast<std::size_t>(std::count(journal.begin(), journal.end(), entry));
    }
    // The journal entries from the first one that starts with prefix.
    Journal from(const std::string& prefix) const {
        // Without a match the result is an empty journal and not a failure, so a caller must rule
        // that out before it takes back().
        const auto at = std::find_if(journal.begin(), journal.end(),
                                     [&](const std::string& e) { return e.starts_with(prefix); });
        return Journal(at, journal.end());
    }
};

TEST_F(Program, ASecondStartEndsBeforeAnythingIsWritten) {
    lock.report = {LockOutcome::HeldByOther, "", 4242};
    const skvtest::CapturedDiagnostics diagnostics;
    EXPECT_EQ(program.start(), SkvProgram::StartOutcome::AlreadyRunning);
    EXPECT_EQ(diagnostics.text(),
              "skv: Skyvane is already running for this user (process 4242); this second start "
              "ends without changing anything.\n");
    // The lock is the sole step taken: even the application folder is not asked for, which is why
    // neither folder below can have gained a file.
    EXPECT_EQ(journal, Journal{"lock.take"});
    EXPECT_TRUE(isEmptyFolder(work.path()));
    EXPECT_TRUE(isEmptyFolder(fs::path(app.path()) / "temp"));
}

// A lock that cannot be had or does not name this process is said, and
// start-up goes on.
TEST_F(Program, ALockThatIsNotHeldForSureIsSaidAndStartUpGoesOn) {
    struct Case {
        LockOutcome outcome;
        std::string why;
        std::string said;
    };
    const Case cases[] = {
        {LockOutcome::NoPlace, "",
         "skv: without a private folder for it there is no "
         "single-instance lock; a second Skyvane of this user "
         "would not be noticed\n"},
        {LockOutcome::Unavailable, "Permission denied",
         "skv: cannot take the single-instance lock (Permission denied); a second Skyvane of "
         "this user would not be noticed\n"},
        {LockOutcome::Held, "No space left on device",
         "skv: the lock file does not name this process (No space left on device); other "
         "programs cannot reach it\n"},
    };
    // Only the lock and the folder chooser write to journal2; the other fakes still use the
    // fixture's journal. Its two entries therefore show that start-up went past the lock, without
    // listing the later stages. The Held row differs from plain success just by its non-empty
    // reason.
    for (const Case& c : cases) {
        Journal journal2;
        skvtest::FakeLock lock2{journal2};
        skvtest::FakeAppFolder appFolder2{journal2};
        lock2.report = {c.outcome, c.why, 0};
        SkvProgram program2{{tray,      notifier,   timer,    dialogs,   folders,
                             protector, end,        pump,     clock,     skv::DateTimeSeparators{},
                             http,      lookup,     pictures, wallpaper, saturl,
                             lock2,     appFolder2, zone,     session,   memory,
                             notices},
                            [](const std::string&) {}};
        const skvtest::CapturedDiagnostics diagnostics;
        program2.start();
        const std::string said = diagnostics.text();
        // Compared by its beginning, since start-up goes on and may add messages of its own after
        // this one.
        EXPECT_TRUE(said.starts_with(c.said)) << said;
        EXPECT_EQ(journal2, (Journal{"lock.take", "appfolder.choose"}));
    }
}

TEST_F(Program, RunFlagOffEndsAfterThePreferenceStageWithoutTheFrame) {
    // SetUp has already written a flag of -1, so it is changed in the finished database before
    // start() reads it. The journal then stops at the folder choice: no tray icon, no hidden
    // window and no timer.
    prefstest::execSql(app.userDb(), "UPDATE up2 SET skvrun = 0;");
    EXPECT_EQ(program.start(), SkvProgram::StartOutcome::Ended);
    EXPECT_EQ(journal, (Journal{"lock.take", "appfolder.choose"}));
    // An end now neither removes pictures nor writes the settings file.
    program.endSkyvane();
    EXPECT_EQ(journal.back(), "end 0");
    EXPECT_EQ(count("wallpaper.leftovers " + work.str() + "/"), 0U);
    EXPECT_FALSE(fs::exists(work.path() / "skvurl.dat"));
}

TEST_F(Program, StartUpRunsItsStagesInOrder) {
    session.trayHost = false;
    const skvtest::CapturedDiagnostics diagnostics;
    EXPECT_EQ(program.start(), SkvProgram::StartOutcome::Running);
    const std::string said = diagnostics.text();
    EXPECT_NE(said.find("skv: no system tray is running yet; the icon appears when one starts\n"),
              std::string::npos);
    // The whole list is compared, so a new, missing or moved step fails here. The timer gets its
    // interval of 60000 ms, one minute, before it is enabled. The last entry is the closing part
    // of start-up, which is queued and has not run yet: until the event loop turns, tray commands
    // are still held back.
    EXPECT_EQ(journal, (Journal{"lock.take", "appfolder.choose", "session.trayhost", "folders.temp",
                                "tray.add " + app.path() + "/goodcloud.ico [Skyvane]",
                                "window.hide", "folders.cd " + app.path(), "folders.temp",
                                "timer.interval 60000", "timer.enable", "session.later"}));
    EXPECT_EQ(program.context().appPath, app.path());
    EXPECT_EQ(program.context().tempPath, work.str() + "/");
}

// The greeting of an installed copy's first start: only when the settings
// file was not there before; a click on it starts Skyvane Settings.
TEST_F(Program, TheFirstStartOfAnInstalledCopyGreetsOnce) {
    appFolder.report.perUser = true;
    // The launch is made to fail so that the click leaves a message to compare; the journal entry
    // alone would not show how a failed start is handled.
    session.launch = {false, "/opt/skyvane/skyvane-settings"};
    program.start();
    ASSERT_EQ(journal.back(), "notify Skyvane");
    const skvtest::CapturedDiagnostics diagnostics;
    notifier.clicked();
    EXPECT_EQ(diagnostics.text(),
              "skv: Skyvane Settings (/opt/skyvane/skyvane-settings) cannot be started.\n");
    EXPECT_EQ(journal.back(), "session.settings");

    // The next start finds the settings file the first one wrote.
    program.unload();
    ASSERT_TRUE(fs::exists(work.path() / "skvurl.dat"));
    Journal journal2;
    skvtest::FakeLock lock2{journal2};
    skvtest::FakeNotifier notifier2{journal2};
    // This program shares appFolder, where perUser is still true, so the settings file is what
    // keeps the greeting away. Its notifier has a journal of its own, so the greeting of the first
    // start is not counted.
    SkvProgram second{{tray,      notifier2, timer,    dialogs,   folders,
                       protector, end,       pump,     clock,     skv::DateTimeSeparators{},
                       http,      lookup,    pictures, wallpaper, saturl,
                       lock2,     appFolder, zone,     session,   memory,
                       notices},
                      [](const std::string&) {}};
    EXPECT_EQ(second.start(), SkvProgram::StartOutcome::Running);
    EXPECT_EQ(std::count(journal2.begin(), journal2.end(), "notify Skyvane"), 0);
}

TEST_F(Program, CommandsChosenDuringStartUpWaitAndRunOnceFromTheEventLoop) {
    ASSERT_EQ(program.start(), SkvProgram::StartOutcome::Running);
    const skvtest::CapturedDiagnostics diagnostics;
    // Force Update is chosen twice but announced once: a command that already waits is not queued
    // again. Quit adds no line at all.
    program.runMenuCommand(MenuCommand::ForceUpdate);
    program.runMenuCommand(MenuCommand::ChangeSatelliteUrls);
    program.runMenuCommand(MenuCommand::ForceUpdate);
    program.runMenuCommand(MenuCommand::Quit);
    EXPECT_EQ(diagnostics.text(),
              "skv: \"Force Update\" runs once start-up has finished\n"
              "skv: \"Change Satellite URLs\" runs once start-up has finished\n");
    EXPECT_EQ(journal.back(), "session.later");
    EXPECT_EQ(saturl.shown, 0);

    // The update looks the day or night host up, finds no address and ends;
    // each command gives the heap back afterwards.
    session.runEventLoop();
    const Journal ran = from("lookup ");
    ASSERT_FALSE(ran.empty());
    // Two releases for the two commands that waited, which shows again that the repeated Force
    // Update ran once.
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "memory.release"), 2);
    EXPECT_EQ(ran.back(), "memory.release");
    EXPECT_EQ(saturl.shown, 1);

    // Once start-up has finished they run at once, and so does a tick.
    program.runMenuCommand(MenuCommand::ChangeSatelliteUrls);
    EXPECT_EQ(saturl.shown, 2);
    program.onTimerTick();
    // The count covers the whole journal: two from the event loop, one from the command just run
    // at once and one from the tick make 4.
    EXPECT_EQ(count("memory.release"), 4U);
}

// Without a tray host the desktop's own notification tells the user, once,
// what Skyvane does; a tray host that comes in time keeps it away.
TEST_F(Program, WithoutATrayHostTheDesktopNotifiesOnceAfterTenSeconds) {
    struct Case {
        const char* what;
        bool trayAtStart;
        long long trayAtMs;  // -1: never
        bool needed;
        long long watchedMs;
        std::size_t expected;  // notices shown
    };
    // The first two rows enclose the limit: at 10000 ms the notice is due, at 9900 ms it is not.
    // The hour-long rows would reveal a notice that repeats, and the row with a host at 20 s has
    // one that came at 10 s and must not be followed by another.
    const Case cases[] = {
        {"no tray host for 10 s", false, -1, true, 10000, 1},
        {"no tray host for 9.9 s yet", false, -1, true, 9900, 0},
        {"a tray host at 5 s", false, 5000, true, 3600000, 0},
        {"a tray host at start", true, -1, true, 3600000, 0},
        {"no tray host for an hour", false, -1, true, 3600000, 1},
        {"a tray host only after the notice", false, 20000, true, 3600000, 1},
        {"a desktop that always has a notification area", false, -1, false, 3600000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal2;
        skvtest::FakeLock lock2{journal2};
        skvtest::FakeSession session2{journal2};
        skvtest::FakeDesktopNotifier notifier2{journal2};
        session2.trayHost = c.trayAtStart;
        notifier2.isNeeded = c.needed;
        SkvProgram program2{{tray,      notifier,  timer,    dialogs,   folders,
                             protector, end,       pump,     clock,     skv::DateTimeSeparators{},
                             http,      lookup,    pictures, wallpaper, saturl,
                             lock2,     appFolder, zone,     session2,  memory,
                             notifier2},
                            [](const std::string&) {}};
        const skvtest::CapturedDiagnostics diagnostics;
        ASSERT_EQ(program2.start(), SkvProgram::StartOutcome::Running);
        // The fake session's clock does not move here, so finishing start-up leaves the full wait
        // ahead.
        session2.runEventLoop();
        // Time is passed in two parts around the arrival of the host. For a host at 5 s in a watch
        // of 3600000 ms that is 5000 and then 3595000. With -1 the first part is left out, and
        // max() turns it into 0 so that the second part is the whole watch.
        if (c.trayAtMs >= 0) {
            session2.advance(c.trayAtMs);
            session2.trayHost = true;
        }
        session2.advance(c.watchedMs - std::max(c.trayAtMs, 0LL));
        EXPECT_EQ(std::count(journal2.begin(), journal2.end(), "desktop.notify Skyvane"),
                  static_cast<std::ptrdiff_t>(c.expected));
    }
}

// The notice says what Skyvane does and offers Skyvane Settings; choosing it
// starts them, and a service that fails is told in one sentence.
TEST_F(Program, TheDesktopNoticeOpensSkyvaneSettingsOrTellsItsFailure) {
    session.trayHost = false;
    session.launch = {false, "/opt/skyvane/skyvane-settings"};
    ASSERT_EQ(program.start(), SkvProgram::StartOutcome::Running);
    // No turn of the event loop is needed before this: start() itself sets the delayed check,
    // apart from the commands it queues with later().
    session.advance(skv::kTrayHostWaitMs);
    ASSERT_EQ(journal.back(), "desktop.notify Skyvane");
    EXPECT_NE(notices.shown.body.find("every quarter hour"), std::string::npos);
    EXPECT_NE(notices.shown.body.find("Skyvane Settings"), std::string::npos);
    EXPECT_EQ(notices.shown.actionLabel, "Open Skyvane Settings");

    // Capturing begins after start(), so the line about the missing tray is not in the text
    // compared below.
    const skvtest::CapturedDiagnostics diagnostics;
    notices.chosen();
    EXPECT_EQ(journal.back(), "session.settings");
    notices.failed("no notification service runs on the session bus");
    EXPECT_EQ(diagnostics.text(),
              "skv: Skyvane Settings (/opt/skyvane/skyvane-settings) cannot be started.\n"
              "skv: the desktop cannot show Skyvane's notification (no notification service "
              "runs on the session bus); Skyvane keeps updating the desktop picture without a "
              "tray icon.\n");
}

TEST_F(Program, EndSkyvaneRemovesLeftoversThenSavesTheSettingsAndEnds) {
    ASSERT_EQ(program.start(), SkvProgram::StartOutcome::Running);
    // Unlike Force Update, this command does not wait for start-up to finish; it takes effect here
    // although the event loop has not run.
    program.runMenuCommand(MenuCommand::EndSkyvane);
    EXPECT_EQ(from("wallpaper.leftovers"),
              (Journal{"wallpaper.leftovers " + work.str() + "/", "tray.remove", "end 0"}));
    EXPECT_TRUE(fs::exists(work.path() / "skvurl.dat"));
}

// Only the holder of the lock answers other programs; a channel that cannot
// be opened is said and start-up goes on.
TEST_F(Program, TheControlChannelIsOpenedByTheLockHolderOnly) {
    struct Case {
        LockOutcome lock;
        std::string problem;
        bool opened;
        std::string said;
    };
    // opened means that the program tried: the second row expects a channel.open entry even though
    // the channel reports a problem. With any lock outcome other than Held the channel stays
    // untouched.
    const Case cases[] = {
        {LockOutcome::Held, "", true, ""},
        {LockOutcome::Held, "/run/user/1000/skyvane/skv.sock belongs to another user", true,
         "skv: Skyvane Settings cannot reach this Skyvane (/run/user/1000/skyvane/skv.sock "
         "belongs to another user).\n"},
        {LockOutcome::HeldByOther, "", false, ""},
        {LockOutcome::NoPlace, "", false, ""},
        {LockOutcome::Unavailable, "", false, ""},
    };
    for (const Case& c : cases) {
        Journal journal2;
        skvtest::FakeLock lock2{journal2};
        skvtest::FakeControlChannel channel{journal2};
        lock2.report = {c.lock, "", 0};
        channel.problem = c.problem;
        SkvProgram program2{{tray,      notifier,  timer,    dialogs,   folders,
                             protector, end,       pump,     clock,     skv::DateTimeSeparators{},
                             http,      lookup,    pictures, wallpaper, saturl,
                             lock2,     appFolder, zone,     session,   memory,
                             notices},
                            [](const std::string&) {}};
        // The channel has to be offered before start(), which is when it is opened.
        program2.offerControlChannel(channel);
        const skvtest::CapturedDiagnostics diagnostics;
        program2.start();
        EXPECT_EQ(std::count(journal2.begin(), journal2.end(), "channel.open"), c.opened ? 1 : 0);
        if (!c.said.empty()) {
            EXPECT_NE(diagnostics.text().find(c.said), std::string::npos) << diagnostics.text();
        }
        // The rows without a lock still print messages about it, so the text cannot be required to
        // be empty. The reasons are left empty because a Held lock with a reason would print its
        // own "cannot reach" and upset this check.
        EXPECT_EQ(diagnostics.text().find("cannot reach") != std::string::npos, !c.said.empty());
    }
}

// "update" and "end" are answered at once and run afterwards from the event
// loop, as the menu's commands; "status" tells the status text; anything
// else is refused.
TEST_F(Program, ChannelRequestsRunTheMenusCommandsAfterTheirReply) {
    skvtest::FakeControlChannel channel{journal};
    program.offerControlChannel(channel);
    ASSERT_EQ(program.start(), SkvProgram::StartOutcome::Running);
    // The fake receives this function when start() opens the channel. Calling it while empty would
    // throw, so the test stops here if it was never set.
    ASSERT_TRUE(channel.answer);
    program.context().statusText = "Skyvane status - OK";
    EXPECT_EQ(channel.answer("status"), "ok status\t\t-\tSkyvane status - OK\n");
    EXPECT_EQ(channel.answer("reboot"), "error unknown request; ask for status, update or end\n");

    // The position is kept as a number, because entries added later can invalidate an iterator
    // into the journal.
    const std::size_t before = journal.size();
    EXPECT_EQ(channel.answer("update"), "ok update\n");
    EXPECT_EQ(Journal(journal.begin() + static_cast<long>(before), journal.end()),
              Journal{"session.later"});
    // From the event loop, behind start-up's own end: the update looks the
    // host up (and finds none here), then gives the heap back.
    session.runEventLoop();
    EXPECT_FALSE(from("lookup ").empty());
    EXPECT_EQ(from("lookup ").back(), "memory.release");

    EXPECT_EQ(channel.answer("end"), "ok end\n");
    EXPECT_EQ(journal.back(), "session.later");
    // A second turn is needed: the first one took the list as it stood then, and "end" was queued
    // after it. The reply is thus given before anything is shut down.
    session.runEventLoop();
    // The channel closes ahead of the clean-up, the tray removal and the end, and nothing may
    // follow the end.
    EXPECT_EQ(from("channel.close"),
              (Journal{"channel.close", "wallpaper.leftovers " + work.str() + "/", "tray.remove",
                       "end 0"}));
    EXPECT_TRUE(fs::exists(work.path() / "skvurl.dat"));
}

}  // namespace
