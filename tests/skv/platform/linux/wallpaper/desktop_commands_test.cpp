// Desktop detection, the exact commands each desktop gets, and the
// dispatching setter, with a fake command runner.
#include "skv/platform/common/wallpaper/desktop_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_command_runner.h"
#include "skv/platform/common/wallpaper/desktop_detection.h"
#include "skv/platform/linux/wallpaper/desktop_wallpaper_setter.h"
#include "skv/platform/linux/wallpaper/wallpaper_files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using skv::Argv;
using skv::Desktop;
using skvtest::FakeCommandRunner;

struct DetectCase {
    skv::Environment env;
    Desktop expected;
};

TEST(DesktopDetection, EnvironmentNamesTheDesktop) {
    const DetectCase cases[] = {
        {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, Desktop::Gnome},
        {{{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}}, Desktop::Gnome},
        {{{"XDG_CURRENT_DESKTOP", "Pantheon"}}, Desktop::Gnome},
        {{{"XDG_CURRENT_DESKTOP", "Unity:Unity7:ubuntu"}}, Desktop::Gnome},
        {{{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}, Desktop::Cinnamon},
        {{{"XDG_CURRENT_DESKTOP", "MATE"}}, Desktop::Mate},
        {{{"XDG_CURRENT_DESKTOP", "XFCE"}}, Desktop::Xfce},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}}, Desktop::Kde},
        {{{"XDG_CURRENT_DESKTOP", "LXQt"}}, Desktop::Lxqt},
        {{{"XDG_CURRENT_DESKTOP", "LXDE"}}, Desktop::Lxde},
        {{{"XDG_CURRENT_DESKTOP", "i3"}, {"XDG_SESSION_DESKTOP", "xfce"}}, Desktop::Xfce},
        {{{"DESKTOP_SESSION", "/usr/share/xsessions/plasma"}}, Desktop::Kde},
        {{{"DESKTOP_SESSION", "mate"}}, Desktop::Mate},
        {{{"KDE_FULL_SESSION", "true"}}, Desktop::Kde},
        {{{"XDG_CURRENT_DESKTOP", "sway"}, {"KDE_FULL_SESSION", "false"}}, Desktop::Unknown},
        {{}, Desktop::Unknown},
    };
    for (const DetectCase& c : cases) {
        std::string shown;
        for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
        EXPECT_EQ(skv::desktopFromEnvironment(c.env), c.expected) << shown;
    }
}

TEST(DesktopDetection, BusNamesNameTheDesktopWhenTheEnvironmentDoesNot) {
    const std::string reply =
        "method return time=1.0 sender=org.freedesktop.DBus -> destination=:1.9 serial=3 "
        "reply_serial=2\n   array [\n      string \"org.freedesktop.DBus\"\n      string \":1.3\"\n"
        "      string \"org.kde.plasmashell\"\n   ]\n";
    const std::vector<std::string> names = skv::parseBusNames(reply);
    EXPECT_EQ(names,
              (std::vector<std::string>{"org.freedesktop.DBus", ":1.3", "org.kde.plasmashell"}));
    EXPECT_EQ(skv::desktopFromBusNames(names), Desktop::Kde);
    EXPECT_EQ(skv::desktopFromBusNames({"org.gnome.Shell"}), Desktop::Gnome);
    EXPECT_EQ(skv::desktopFromBusNames({"org.Cinnamon", "org.gnome.Shell"}), Desktop::Cinnamon);
    EXPECT_EQ(skv::desktopFromBusNames({"org.xfce.xfdesktop"}), Desktop::Xfce);
    EXPECT_EQ(skv::desktopFromBusNames({"org.freedesktop.Notifications"}), Desktop::Unknown);
}

TEST(DesktopCommands, PathsAreQuotedSoNoCharacterChangesTheCommand) {
    const std::string path = "/tmp/it's a \"test\"\\%/new\nline/wallpaper-1.bmp";
    EXPECT_EQ(skv::fileUri(path),
              "file:///tmp/it%27s%20a%20%22test%22%5C%25/new%0Aline/wallpaper-1.bmp");
    EXPECT_EQ(skv::fileUri("/home/jos\xC3\xA9/w.bmp"), "file:///home/jos%C3%A9/w.bmp");
    EXPECT_EQ(skv::gvariantString("/a/it's\\b\n"), "'/a/it\\'s\\\\b\\u000a'");
    EXPECT_EQ(skv::jsonString("a\"b\\c\nd\xE2\x80\xA8"), "\"a\\\"b\\\\c\\u000ad\\u2028\"");

    const std::string script = skv::plasmaScript("/t/a\"); evil(\"");
    EXPECT_NE(script.find("d.writeConfig(\"Image\", \"file:///t/a%22%29%3B%20evil%28%22\");"),
              std::string::npos)
        << script;
    EXPECT_NE(script.find("if (d.wallpaperPlugin != \"org.kde.image\") continue;"),
              std::string::npos);
}

TEST(DesktopCommands, XfceSetsEveryLastImagePropertyOnly) {
    const std::string list =
        "/backdrop/screen0/monitorVirtual1/workspace0/color-style\n"
        "/backdrop/screen0/monitorVirtual1/workspace0/last-image\n"
        "/backdrop/screen0/monitorVirtual1/workspace1/last-image\n"
        "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
        "/desktop-icons/last-image\n";
    const auto commands = skv::xfconfCommands(list, "/w/wallpaper-3.bmp");
    ASSERT_EQ(commands.size(), 3U);
    EXPECT_EQ(commands[1].argv, (Argv{"xfconf-query", "-c", "xfce4-desktop", "-p",
                                      "/backdrop/screen0/monitorVirtual1/workspace1/last-image",
                                      "-s", "/w/wallpaper-3.bmp"}));
    const auto fresh = skv::xfconfCommands("", "/w/x.bmp");
    ASSERT_EQ(fresh.size(), 1U);
    EXPECT_EQ(fresh[0].argv, (Argv{"xfconf-query", "-c", "xfce4-desktop", "-p",
                                   "/backdrop/screen0/monitor0/workspace0/last-image", "-n", "-t",
                                   "string", "-s", "/w/x.bmp"}));
}

struct SetterFixture : ::testing::Test {
    skvtest::TempDir dir;
    FakeCommandRunner runner;
    std::vector<std::string> painted;
    std::string bmp;
    void SetUp() override {
        bmp = (dir.path() / "temp.bmp").string();
        skvtest::writeFile(bmp, "BM-picture");
    }
    skv::DesktopWallpaperSetter setter(skv::Environment env) {
        return skv::DesktopWallpaperSetter(runner, std::move(env), [this](const std::string& p) {
            painted.push_back(p);
            return skv::StepOutcome::success();
        });
    }
    std::string fresh(int n) const {
        return (dir.path() / ("wallpaper-" + std::to_string(n) + ".bmp")).string();
    }
};

TEST_F(SetterFixture, GnomeGetsBothPictureKeysAndTheScaledOption) {
    runner.answers["gsettings"] = FakeCommandRunner::ok();
    auto s = setter({{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {"DISPLAY", ":0"}});
    ASSERT_TRUE(s.setWallpaper(bmp).ok);
    const std::string uri = "'" + skv::fileUri(fresh(1)) + "'";
    EXPECT_EQ(
        runner.ran,
        (std::vector<Argv>{
            {"gsettings", "set", "org.gnome.desktop.background", "picture-uri", uri},
            {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", uri},
            {"gsettings", "set", "org.gnome.desktop.background", "picture-options", "'scaled'"},
        }));
    EXPECT_TRUE(painted.empty());
}

TEST_F(SetterFixture, PlasmaScriptGoesToTheFirstDbusToolPresent) {
    runner.answers["qdbus"] = FakeCommandRunner::ok();
    auto s = setter({{"XDG_CURRENT_DESKTOP", "KDE"}});
    ASSERT_TRUE(s.setWallpaper(bmp).ok);
    ASSERT_EQ(runner.ran.size(), 3U);  // qdbus6, qdbus-qt6 not found
    EXPECT_EQ(runner.ran[2],
              (Argv{"qdbus", "org.kde.plasmashell", "/PlasmaShell",
                    "org.kde.PlasmaShell.evaluateScript", skv::plasmaScript(fresh(1))}));

    runner.ran.clear();
    runner.answers.clear();
    runner.answers["dbus-send"] = FakeCommandRunner::ok();
    ASSERT_TRUE(s.setWallpaper(bmp).ok);
    EXPECT_EQ(runner.ran.back(),
              (Argv{"dbus-send", "--session", "--type=method_call", "--dest=org.kde.plasmashell",
                    "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript",
                    "string:" + skv::plasmaScript(fresh(2))}));
}

TEST_F(SetterFixture, LxqtAndLxdeUsePcmanfm) {
    runner.answers["pcmanfm-qt"] = FakeCommandRunner::ok();
    runner.answers["pcmanfm"] = FakeCommandRunner::ok();
    ASSERT_TRUE(setter({{"XDG_CURRENT_DESKTOP", "LXQt"}}).setWallpaper(bmp).ok);
    ASSERT_TRUE(setter({{"DESKTOP_SESSION", "LXDE"}}).setWallpaper(bmp).ok);
    EXPECT_EQ(runner.ran, (std::vector<Argv>{
                              {"pcmanfm-qt", "--set-wallpaper=" + fresh(1), "--wallpaper-mode=fit"},
                              {"pcmanfm", "--set-wallpaper=" + fresh(2), "--wallpaper-mode=fit"},
                          }));
}

TEST_F(SetterFixture, BusNamesDecideWhenTheEnvironmentIsSilent) {
    runner.answers["dbus-send"] =
        FakeCommandRunner::ok("   array [\n      string \"org.kde.plasmashell\"\n   ]\n");
    auto s = setter({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/bus"}, {"DISPLAY", ":0"}});
    EXPECT_EQ(s.detect(), Desktop::Kde);
    EXPECT_EQ(runner.ran.at(0), skv::busNamesCommand());
    // A disabled bus is not asked.
    runner.ran.clear();
    EXPECT_EQ(setter({{"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}).detect(), Desktop::Unknown);
    EXPECT_TRUE(runner.ran.empty());
}

TEST_F(SetterFixture, UnknownDesktopPaintsTheRootWindowOnX11Only) {
    auto x11 = setter({{"DISPLAY", ":5"}});
    ASSERT_TRUE(x11.setWallpaper(bmp).ok);
    EXPECT_EQ(painted, (std::vector<std::string>{bmp}));

    const skv::Environment waylands[] = {
        {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"XDG_CURRENT_DESKTOP", "sway"}},
        {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}},
        {},
    };
    for (const auto& env : waylands) {
        const skv::StepOutcome outcome = setter(env).setWallpaper(bmp);
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.reason.empty());
    }
    EXPECT_EQ(painted.size(), 1U);
    EXPECT_TRUE(runner.ran.empty());
}

TEST_F(SetterFixture, RequiredCommandFailureIsReportedOptionalOneIsNot) {
    struct PickyRunner : FakeCommandRunner {
        skv::CommandResult run(const std::vector<std::string>& argv) override {
            ran.push_back(argv);
            if (argv.at(3) == "picture-uri-dark")
                return fails("No such key \"picture-uri-dark\"");
            if (argv.at(3) == "picture-filename")
                return fails("Schema not installed");
            return ok();
        }
    } picky;
    auto make = [&](skv::Environment env) {
        return skv::DesktopWallpaperSetter(
            picky, std::move(env), [](const std::string&) { return skv::StepOutcome::success(); });
    };
    testing::internal::CaptureStderr();
    EXPECT_TRUE(make({{"XDG_CURRENT_DESKTOP", "GNOME"}}).setWallpaper(bmp).ok);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("picture-uri-dark"), std::string::npos) << err;

    const skv::StepOutcome mate = make({{"XDG_CURRENT_DESKTOP", "MATE"}}).setWallpaper(bmp);
    EXPECT_FALSE(mate.ok);
    EXPECT_NE(mate.reason.find("MATE: gsettings ended with status 1: Schema not installed"),
              std::string::npos)
        << mate.reason;
}

TEST_F(SetterFixture, EachPictureGetsANewNameAndOnlyTheNewestTwoStay) {
    runner.answers["pcmanfm-qt"] = FakeCommandRunner::ok();
    auto s = setter({{"XDG_CURRENT_DESKTOP", "LXQt"}});
    for (int i = 1; i <= 4; ++i) {
        fs::remove(bmp);  // the bitmap writer replaces the file, never rewrites it
        skvtest::writeFile(bmp, "picture " + std::to_string(i));
        ASSERT_TRUE(s.setWallpaper(bmp).ok);
        EXPECT_EQ(runner.ran.back()[1], "--set-wallpaper=" + fresh(i));
        EXPECT_EQ(skvtest::readFile(fresh(i)), "picture " + std::to_string(i));
    }
    EXPECT_FALSE(fs::exists(fresh(1)));
    EXPECT_FALSE(fs::exists(fresh(2)));
    EXPECT_TRUE(fs::exists(fresh(3)));
    EXPECT_TRUE(fs::exists(fresh(4)));
    EXPECT_TRUE(fs::exists(bmp));
}

// At the end of a run only the wallpaper in use and what was written after
// it stay among the working pictures.
struct LeftoverCase {
    std::string name;
    bool desktop;     // handed over as a numbered copy, else painted from temp.bmp
    bool setThisRun;  // otherwise the in-use file is found in the folder
    std::vector<std::string> kept;
    std::vector<std::string> removed;
};

void PrintTo(const LeftoverCase& c, std::ostream* os) {
    *os << c.name;
}

class LeftoverPictures : public SetterFixture, public ::testing::WithParamInterface<LeftoverCase> {
  public:
    void age(const std::string& name, int minutesAgo) {
        fs::last_write_time(dir.path() / name,
                            fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
    }
};

TEST_P(LeftoverPictures, OlderWorkingPicturesGoTheOneInUseStays) {
    const LeftoverCase& c = GetParam();
    runner.answers["pcmanfm-qt"] = FakeCommandRunner::ok();
    auto s = setter({{"XDG_CURRENT_DESKTOP", c.desktop ? "LXQt" : ""}, {"DISPLAY", ":0"}});
    skvtest::writeFile(dir.path() / "wallpaper-7.bmp", "from an earlier run");
    age("wallpaper-7.bmp", 60);
    skvtest::writeFile(dir.path() / "wallpaper-6.bmp", "older still");
    age("wallpaper-6.bmp", 70);
    skvtest::writeFile(dir.path() / "temp.png", "download");
    skvtest::writeFile(dir.path() / "temp.gif", "download");
    age("temp.png", 30);
    age("temp.gif", 30);
    if (c.setThisRun) {
        ASSERT_TRUE(s.setWallpaper(bmp).ok);
    }
    age("temp.bmp", 20);  // the wallpaper in use (with its numbered copy, one file)
    skvtest::writeFile(dir.path() / "temp.bmp.k3Xq9z", "unfinished");
    skvtest::writeFile(dir.path() / "skvurl.dat", "settings");
    age("skvurl.dat", 90);
    if (c.desktop && c.setThisRun) {  // a later download that was not a picture
        skvtest::writeFile(dir.path() / "temp.gif", "<html>");
    }

    skv::removeLeftoverPictures(dir.str() + "/", s.inUse());
    for (const std::string& name : c.kept) EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
    for (const std::string& name : c.removed) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
    EXPECT_TRUE(fs::exists(dir.path() / "skvurl.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeftoverPictures,
    ::testing::Values(LeftoverCase{"NumberedCopyInUse",
                                   true,
                                   true,
                                   {"wallpaper-8.bmp", "temp.bmp", "temp.gif"},
                                   {"wallpaper-6.bmp", "wallpaper-7.bmp", "temp.png",
                                    "temp.bmp.k3Xq9z"}},
                      LeftoverCase{"RootPaintedFromTheBitmap",
                                   false,
                                   true,
                                   {"temp.bmp"},
                                   {"wallpaper-6.bmp", "wallpaper-7.bmp", "temp.png", "temp.gif",
                                    "temp.bmp.k3Xq9z"}},
                      LeftoverCase{"NothingSetThisRunKeepsTheNewestCopy",
                                   true,
                                   false,
                                   {"wallpaper-7.bmp", "temp.bmp", "temp.png", "temp.gif"},
                                   {"wallpaper-6.bmp", "temp.bmp.k3Xq9z"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
