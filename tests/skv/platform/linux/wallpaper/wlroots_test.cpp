// Wallpaper on wlroots compositors: which commands a session's environment
// leads to, the setter's fall-backs and its one notice on a Wayland session
// it cannot serve, and the swaybg that skv starts and replaces.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fake_command_runner.h"
#include "skv/platform/common/wallpaper/qt_platform_choice.h"
#include "skv/platform/linux/wallpaper/desktop_wallpaper_setter.h"
#include "skv/platform/linux/wallpaper/swaybg_keeper.h"
#include "skv/platform/linux/wallpaper/wlroots_commands.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using skvtest::FakeCommandRunner;

// Each way as "program|arg|arg ; next command", ways joined by " || ",
// a swaybg that is started to keep running marked "&".
std::string describe(const skv::WlrootsPlan& plan) {
    auto join = [](const skv::Argv& argv) {
        std::string s;
        for (const std::string& a : argv) s += (s.empty() ? "" : "|") + a;
        return s;
    };
    std::string text;
    // The ways keep the order of the plan, which is the order of the fall-backs, so an expected
    // text also fixes what is tried first.
    for (const skv::WlrootsWay& way : plan.ways) {
        std::string w;
        for (const skv::DesktopCommand& c : way.commands)
            w += (w.empty() ? "" : " ; ") + join(c.argv) + (c.required ? "" : " (optional)");
        if (!way.background.empty())
            w += (w.empty() ? "" : " ; ") + join(way.background) + " &";
        text += (text.empty() ? "" : " || ") + w;
    }
    // A plan without ways turns into "none: " and its reason; the parameterised test below
    // recognises such cases by that beginning.
    return text.empty() ? "none: " + plan.whyNone : text;
}

struct ChoiceCase {
    // Also becomes the name of the test in gtest, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    skv::Environment env;
    std::string path;
    std::string expected;  // the plan, or "none: " and the start of the reason
};

// gtest finds this function through the namespace of its argument, so it has to stay beside
// ChoiceCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

// The paths that the tests accept as sockets of this user; no real socket is opened. Everything
// else counts as foreign, which is why the paths under /run/user/1001 are absent.
const std::set<std::string> kOwnSockets = {"/run/user/1000/wayland-1", "/run/user/1000/sway.sock",
                                           "/tmp/own-wayland"};
const std::string kBmp = "/home/u/.cache/skyvane/tmp/wallpaper-3.bmp";
// Built from kBmp and therefore defined after it. The star is an argument for swaybg itself,
// meaning all outputs, and no shell expands it.
const std::string kSwaybg = "swaybg|--output|*|--image|" + kBmp + "|--mode|fill &";

class WlrootsChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(WlrootsChoice, EnvironmentDecidesTheCommands) {
    const ChoiceCase& c = GetParam();
    // The ownership test is passed in as a function, so the choice depends only on the table and
    // not on the sockets of the machine that runs it.
    const auto plan = skv::wlrootsPlan(
        c.env, c.path, [](const std::string& path) { return kOwnSockets.count(path) != 0; });
    const std::string got = describe(plan);
    // rfind with position 0 matches at the start only, so this asks whether the text begins with
    // "none: ". Reasons are compared by their beginning and may go on after it; commands must
    // match in full.
    if (c.expected.rfind("none: ", 0) == 0) {
        EXPECT_EQ(got.rfind(c.expected, 0), 0U) << got;
    } else {
        EXPECT_EQ(got, c.expected);
    }
}

// A complete sway session. Most cases change one variable of it through with(), so a different
// result can be traced to that variable.
const skv::Environment kSway = {{"XDG_CURRENT_DESKTOP", "sway"},
                                {"WAYLAND_DISPLAY", "wayland-1"},
                                {"XDG_RUNTIME_DIR", "/run/user/1000"},
                                {"SWAYSOCK", "/run/user/1000/sway.sock"}};

// Works on a copy, so kSway stays as it is. An empty value removes the variable, which means that
// a variable set to an empty string cannot be expressed this way.
skv::Environment with(skv::Environment env, const std::string& name, const std::string& value) {
    if (value.empty())
        env.erase(name);
    else
        env[name] = value;
    return env;
}

// A relative WAYLAND_DISPLAY is joined to XDG_RUNTIME_DIR before the socket is tested, an absolute
// one is taken as it is. Sway parses the command text again, so a path with a blank, quote or
// semicolon goes to swaybg alone, which gets it as one argument; letters outside ASCII do not
// matter to sway.
INSTANTIATE_TEST_SUITE_P(
    Sessions, WlrootsChoice,
    ::testing::Values(
        ChoiceCase{
            "SwayWithItsOwnSocket", kSway, kBmp,
            "swaymsg|-s|/run/user/1000/sway.sock|output|*|bg|" + kBmp + "|fill || " + kSwaybg},
        ChoiceCase{
            "SwayKnownBySocketOnly", with(kSway, "XDG_CURRENT_DESKTOP", ""), kBmp,
            "swaymsg|-s|/run/user/1000/sway.sock|output|*|bg|" + kBmp + "|fill || " + kSwaybg},
        ChoiceCase{"SwaySocketOfAnotherUserIsNotUsed",
                   with(kSway, "SWAYSOCK", "/run/user/1001/sway.sock"), kBmp, kSwaybg},
        ChoiceCase{"SwayWithoutSocketUsesSwaybg", with(kSway, "SWAYSOCK", ""), kBmp, kSwaybg},
        ChoiceCase{"PathSwayWouldSplitGoesToSwaybgUnchanged", kSway, "/home/a b/it's;ü.bmp",
                   "swaybg|--output|*|--image|/home/a b/it's;ü.bmp|--mode|fill &"},
        ChoiceCase{"NonAsciiPathStaysWithSway", kSway, "/home/zoë/w.bmp",
                   "swaymsg|-s|/run/user/1000/sway.sock|output|*|bg|/home/zoë/w.bmp|fill || "
                   "swaybg|--output|*|--image|/home/zoë/w.bmp|--mode|fill &"},
        ChoiceCase{"HyprlandThroughHyprpaperThenSwaybg",
                   {{"HYPRLAND_INSTANCE_SIGNATURE", "abc_123"},
                    {"WAYLAND_DISPLAY", "wayland-1"},
                    {"XDG_RUNTIME_DIR", "/run/user/1000"}},
                   kBmp,
                   "hyprctl|hyprpaper|preload|" + kBmp + " ; hyprctl|hyprpaper|wallpaper|," + kBmp +
                       " ; hyprctl|hyprpaper|unload|unused (optional) || " + kSwaybg},
        ChoiceCase{"RiverUsesSwaybg",
                   {{"XDG_CURRENT_DESKTOP", "river"},
                    {"WAYLAND_DISPLAY", "wayland-1"},
                    {"XDG_RUNTIME_DIR", "/run/user/1000"}},
                   kBmp,
                   kSwaybg},
        ChoiceCase{"AbsoluteWaylandDisplay",
                   {{"XDG_CURRENT_DESKTOP", "Wayfire"}, {"WAYLAND_DISPLAY", "/tmp/own-wayland"}},
                   kBmp,
                   kSwaybg},
        ChoiceCase{"WaylandDisplayOfAnotherUserIsNotUsed",
                   with(kSway, "XDG_RUNTIME_DIR", "/run/user/1001"), kBmp,
                   "none: the Wayland display socket \"/run/user/1001/wayland-1\" is not a socket "
                   "of this user"},
        ChoiceCase{"RelativeDisplayWithoutRuntimeFolder", with(kSway, "XDG_RUNTIME_DIR", ""), kBmp,
                   "none: the Wayland display socket \"\" is not a socket of this user"},
        ChoiceCase{"UnknownWaylandSession",
                   {{"XDG_CURRENT_DESKTOP", "Weston"}, {"WAYLAND_DISPLAY", "wayland-1"}},
                   kBmp,
                   "none: skv knows no way to set the wallpaper of this Wayland session"},
        ChoiceCase{"NotWayland", with(kSway, "WAYLAND_DISPLAY", ""), kBmp,
                   "none: this is not a Wayland session"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// --- the setter on Wayland ----------------------------------------------------------

struct WaylandSetter : ::testing::Test {
    skvtest::TempDir dir;
    // Records the commands in ran and replies from answers, so no real swaymsg is run. The setter
    // holds on to this runner and to the fixture, so it must not outlive them; the tests keep it
    // in a local variable.
    FakeCommandRunner runner;
    std::string bmp;
    std::vector<std::string> notices;
    int painted = 0;
    void SetUp() override {
        bmp = (dir.path() / "temp.bmp").string();
        skvtest::writeFile(bmp, "BM-picture");
    }
    std::unique_ptr<skv::DesktopWallpaperSetter> setter(skv::Environment env) {
        auto s = std::make_unique<skv::DesktopWallpaperSetter>(
            runner, std::move(env), [this](const std::string&) {
                ++painted;
                return skv::StepOutcome::success();
            });
        s->setNotice([this](const std::string& sentence) { notices.push_back(sentence); });
        s->setOwnSocketTest([](const std::string& path) { return kOwnSockets.count(path) != 0; });
        return s;
    }
};

TEST_F(WaylandSetter, UnknownSessionIsToldOnceAndNoRootIsPainted) {
    // DISPLAY is set as it is under Xwayland, where painting the root would succeed without being
    // seen. The setter has to fail here and not take that way.
    auto s = setter(
        {{"XDG_CURRENT_DESKTOP", "Weston"}, {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}});
    const skv::StepOutcome first = s->setWallpaper(bmp);
    const skv::StepOutcome second = s->setWallpaper(bmp);
    EXPECT_FALSE(first.ok);
    // told marks a failure whose reason was given before. The first call sends the notice and
    // leaves told false; the second sends none and sets it, so a caller can keep quiet about the
    // repetition.
    EXPECT_FALSE(first.told);
    EXPECT_FALSE(second.ok);
    EXPECT_TRUE(second.told) << "the second failure would be said again";
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0], first.reason);
    EXPECT_EQ(painted, 0);
    EXPECT_TRUE(runner.ran.empty());
}

TEST_F(WaylandSetter, SwayGetsTheFreshFileThroughItsIpc) {
    // The answers are looked up by program name.
    runner.answers["swaymsg"] = FakeCommandRunner::ok();
    auto s = setter(kSway);
    const skv::StepOutcome outcome = s->setWallpaper(bmp);
    ASSERT_TRUE(outcome.ok) << outcome.reason;
    // A single command also shows that the swaybg way is not tried once swaymsg has succeeded.
    ASSERT_EQ(runner.ran.size(), 1U);
    const std::string fresh = (dir.path() / "wallpaper-1.bmp").string();
    EXPECT_EQ(runner.ran[0], (skv::Argv{"swaymsg", "-s", "/run/user/1000/sway.sock", "output", "*",
                                        "bg", fresh, "fill"}));
    EXPECT_TRUE(notices.empty());
}

TEST_F(WaylandSetter, FailingSwaymsgAndMissingSwaybgNameBothCommands) {
    runner.answers["swaymsg"] = FakeCommandRunner::fails("Error: no output");
    auto s = setter(kSway);
    // swaybg is looked for on a PATH that does not have it.
    const char* oldPath = std::getenv("PATH");
    // Copied before PATH changes, because the pointer from getenv may not survive setenv. PATH is
    // put back right after the call, before the checks, so that a failing one cannot leave it
    // changed for other tests.
    const std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", dir.path().c_str(), 1);
    const skv::StepOutcome outcome = s->setWallpaper(bmp);
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(outcome.ok);
    // When each way fails, the reason joins the failures of all of them, so the user sees why the
    // first one did not work and not just the last.
    EXPECT_NE(outcome.reason.find("swaymsg ended with status 1: Error: no output"),
              std::string::npos)
        << outcome.reason;
    EXPECT_NE(outcome.reason.find("swaybg could not be started"), std::string::npos)
        << outcome.reason;
    // The notice is kept for sessions the setter has no way to serve. Here there were ways and
    // they failed, which the outcome alone reports.
    EXPECT_TRUE(notices.empty());
}

// --- swaybg started and replaced ---------------------------------------------------

// A stand-in swaybg on PATH that records its arguments and keeps running, or
// ends at once with the status named by its first argument "--exit=N".
struct Keeper : ::testing::Test {
    skvtest::TempDir dir;
    std::string savedPath;
    void SetUp() override {
        const fs::path bin = dir.path() / "bin";
        fs::create_directories(bin);
        // With --exit=N the script ends before it writes anything. Otherwise it stores one
        // argument a line in a file named after its own PID. The sleeps are short because a shell
        // runs its trap only after the current command ends; a long one would delay the reaction
        // to TERM.
        std::ofstream(bin / "swaybg") << "#!/bin/sh\n"
                                         "case \"$1\" in --exit=*) exit \"${1#--exit=}\";; esac\n"
                                         "printf '%s\\n' \"$@\" > \"$0.args.$$\"\n"
                                         "trap 'exit 0' TERM\n"
                                         "while :; do sleep 0.05; done\n";
        fs::permissions(bin / "swaybg", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        ::setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", savedPath.c_str(), 1); }
    // The file in which a keeper records its swaybg. Keepers given the same path share it, and
    // that is how a later run finds the process of an earlier one.
    std::string state() const { return (dir.path() / "swaybg.pid").string(); }
    // Start time 0 stands for no such process. An ended child keeps its process entry until it is
    // waited for, so tests reap their own children before asking.
    static bool alive(pid_t pid) { return skv::swaybgStartTime(pid) != 0; }
    // The check matters because kill with 0 or -1 would signal a whole group or nearly every
    // process. waitpid works here since the processes are children of the test.
    static void end(pid_t pid) {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

TEST_F(Keeper, NewPictureReplacesOnlyTheSwaybgSkvStarted) {
    skv::SwaybgKeeper keeper(state(), 200);
    const std::string odd = (dir.path() / "a b'c ü.bmp").string();
    ASSERT_TRUE(keeper.replace({"swaybg", "--image", odd}).ok);
    const pid_t first = keeper.current();
    ASSERT_TRUE(alive(first));
    // The path reached the program as one argument, unchanged.
    std::ifstream args(dir.path() / "bin" / ("swaybg.args." + std::to_string(first)));
    // If the path had been split at its blank, the second line would end in "a" and the rest would
    // follow on a third.
    std::string a, b;
    std::getline(args, a);
    std::getline(args, b);
    EXPECT_EQ(a, "--image");
    EXPECT_EQ(b, odd);

    ASSERT_TRUE(keeper.replace({"swaybg", "--image", "/second.bmp"}).ok);
    const pid_t second = keeper.current();
    EXPECT_NE(second, first);
    EXPECT_FALSE(alive(first)) << "the previous swaybg still runs";
    EXPECT_TRUE(alive(second));

    // A later run of skv replaces the swaybg this one left behind.
    skv::SwaybgKeeper nextRun(state(), 200);
    // nextRun did not start second and knows it only from the state file. The blocking wait below
    // returns only once that process has really ended.
    ASSERT_TRUE(nextRun.replace({"swaybg", "--image", "/third.bmp"}).ok);
    // `second` is a child of this test process: reap it to see it gone.
    ::waitpid(second, nullptr, 0);
    EXPECT_FALSE(alive(second));
    end(nextRun.current());
}

TEST_F(Keeper, FailingSwaybgKeepsThePreviousOne) {
    skv::SwaybgKeeper keeper(state(), 200);
    ASSERT_TRUE(keeper.replace({"swaybg", "--image", "/first.bmp"}).ok);
    const pid_t first = keeper.current();
    // The new swaybg ends within the keeper's waiting time of 200, so replace reports its status
    // and does not touch the old one. The previous picture thus stays until the next has proved to
    // run.
    const skv::StepOutcome failed = keeper.replace({"swaybg", "--exit=3"});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.reason, "swaybg ended with status 3");
    EXPECT_TRUE(alive(first));
    EXPECT_EQ(keeper.current(), first);
    // Another way sets the picture now: skv's swaybg goes.
    keeper.stop();
    ::waitpid(first, nullptr, WNOHANG);
    EXPECT_FALSE(alive(first));
    // The record goes together with the process, so a later run does not find a PID that may by
    // then belong to something else.
    EXPECT_FALSE(fs::exists(state()));
}

TEST_F(Keeper, RecordedPidOfAnotherProgramIsLeftAlone) {
    // A PID from the file that now belongs to a program other than swaybg.
    const pid_t other = ::fork();
    // The child leaves through _exit if sleep cannot be started, so it neither runs the exit
    // handlers of the test program nor goes on with the tests as a second copy.
    if (other == 0) {
        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Gives the child time to become sleep; until then it is still a copy of the test program.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The second number is made up, so neither the program nor the recorded figure fits the
    // process behind this PID.
    std::ofstream(state()) << other << " 12345\n";
    skv::SwaybgKeeper keeper(state(), 200);
    ASSERT_TRUE(keeper.replace({"swaybg", "--image", "/x.bmp"}).ok);
    EXPECT_EQ(::kill(other, 0), 0) << "a process that is not skv's swaybg was ended";
    end(other);
    end(keeper.current());
}

}  // namespace

namespace {

TEST(QtPlatformChoice, NativeWaylandOnlyOnTheUsersOwnDisplayWithThePlugin) {
    const auto own = [](const std::string& path) { return kOwnSockets.count(path) != 0; };
    struct Case {
        skv::Environment env;
        bool plugin;
        // An empty string means that no platform is chosen, because QT_QPA_PLATFORM already names
        // one.
        const char* expected;
    } cases[] = {
        {kSway, true, "wayland"},
        {kSway, false, "xcb"},
        {with(kSway, "XDG_RUNTIME_DIR", "/run/user/1001"), true, "xcb"},
        {{{"DISPLAY", ":0"}}, true, "xcb"},
        {with(kSway, "QT_QPA_PLATFORM", "offscreen"), true, ""},
    };
    // wayland needs both the user's own socket and the plugin; if either is missing the result is
    // xcb. The last case meets both conditions and still gives an empty string, so the variable
    // set by the user comes first.
    for (const Case& c : cases) EXPECT_EQ(skv::qtPlatformFor(c.env, c.plugin, own), c.expected);
}

}  // namespace
