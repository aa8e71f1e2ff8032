#include "skv/app/skvfrm_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_fakes.h"
#include "skv/app/url_defaults.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using skvtest::Journal;
using skvtest::readFile;
using skvtest::writeFile;

struct FrameFixture : ::testing::Test {
    skvtest::TempDir app;
    skvtest::TempDir temp;
    Journal journal;
    skvtest::FakeTray tray{journal};
    skvtest::FakeTimer timer{journal};
    skvtest::FakeFolders folders{journal};
    skvtest::FakeEnd end{journal};
    skvtest::FakeProtector protector;
    skvtest::ScriptedDialogs dialogs;
    skvtest::FakeClock clock;
    skv::SkvContext ctx;
    skv::MessageLog log{ctx, clock, {}};
    skv::SkvFrame frame{ctx, log, {tray, timer, dialogs, folders, protector, end}};

    void SetUp() override {
        ctx.appPath = app.str();
        fs::create_directory(app.path() / "temp");
        folders.tempPath = temp.str() + "/";
    }
    std::string good() const { return app.str() + "/goodcloud.ico"; }
};

TEST_F(FrameFixture, StartupRunsItsStepsInOrder) {
    writeFile(temp.path() / "skvurl.dat", "\"d\",\"u\",\"\"\r\n\"n\",\"\",\"\"\r\n");
    frame.startup();
    EXPECT_EQ(journal, (Journal{"tray.add " + good() + " [Skyvane]", "window.hide",
                                "folders.cd " + app.str(), "folders.temp", "timer.interval 60000",
                                "timer.enable"}));
    EXPECT_EQ(ctx.tempPath, temp.str() + "/");
    EXPECT_EQ(ctx.UrlSettings, (skv::UrlSettingsRecord{"d", "u", "", "n", "", ""}));
    EXPECT_EQ(ctx.updatePending, rt::kTrue);
    EXPECT_TRUE(frame.started());
}

// Started by skyvane-settings after Apply: the first update runs at once.
TEST_F(FrameFixture, AnUpdateAskedAtStartRunsAtTheFirstTickWithinASecond) {
    frame.updateAtStart();
    frame.startup();
    EXPECT_EQ(journal.back(), "timer.enable");
    EXPECT_EQ(journal[journal.size() - 2], "timer.interval 500");
    EXPECT_EQ(ctx.updatePending, rt::kTrue);
}

TEST_F(FrameFixture, ReadErrorBoxComesBeforeTheTimerIsArmed) {
    writeFile(temp.path() / "skvurl.dat", "\"only one line\"\r\n");
    dialogs.answers = {skv::kBoxOk};
    frame.startup();
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(ctx.UrlSettings, skv::defaultUrlSettings());
    EXPECT_TRUE(timer.enabled);
    EXPECT_EQ(ctx.updatePending, rt::kTrue);
}

TEST_F(FrameFixture, StartupGoesOnWhenFoldersFail) {
    folders.chdirWorks = false;
    folders.logFolderWritable = false;
    folders.tempPath = "";
    frame.startup();
    EXPECT_EQ(ctx.tempPath, "");
    EXPECT_TRUE(timer.enabled);
    EXPECT_TRUE(frame.started());
}

TEST_F(FrameFixture, EndSkyvaneSavesSettingsRemovesIconThenEnds) {
    frame.startup();
    ctx.UrlSettings = {"http://x/d.gif", "", "", "http://x/n.gif", "", ""};
    journal.clear();
    frame.exitit();
    EXPECT_EQ(journal, (Journal{"tray.remove", "end 0"}));
    EXPECT_EQ(readFile(temp.path() / "skvurl.dat"),
              "\"http://x/d.gif\",\"\",\"\"\r\n\"http://x/n.gif\",\"\",\"\"\r\n");
}

TEST_F(FrameFixture, ShutdownRunsOnce) {
    frame.startup();
    frame.shutdown();
    fs::remove(temp.path() / "skvurl.dat");
    journal.clear();
    frame.shutdown();
    frame.exitit();
    EXPECT_EQ(journal, (Journal{"end 0"}));
    EXPECT_FALSE(fs::exists(temp.path() / "skvurl.dat"));
}

TEST_F(FrameFixture, UnloadBeforeStartupCompletedRunsNoShutdownStep) {
    frame.exitit();
    EXPECT_EQ(journal, (Journal{"end 0"}));
    EXPECT_FALSE(fs::exists(temp.path() / "skvurl.dat"));
}

TEST_F(FrameFixture, QuitChangesNothing) {
    frame.startup();
    const auto settings = ctx.UrlSettings;
    journal.clear();
    frame.quitit();
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(timer.enabled);
    EXPECT_EQ(ctx.UrlSettings, settings);
    EXPECT_FALSE(fs::exists(temp.path() / "skvurl.dat"));
}

}  // namespace
