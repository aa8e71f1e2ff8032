// skv's command line and a session without a display, against the built
// program: answers come before anything starts, and a missing display is
// one sentence and status 1, never an abort.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct SkvRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// skv with only the given environment, HOME and the XDG folders inside `home`.
SkvRun runSkv(const fs::path& home, std::vector<std::string> args, std::vector<std::string> env) {
    const fs::path out = home.parent_path() / "out.txt";
    const fs::path err = home.parent_path() / "err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string program = SKYVANE_APP_DIR "/skv";
    args.insert(args.begin(), program);
    for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name))
            env.push_back(std::string(name) + "=" + value);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_RUNTIME_DIR=" + home.string());
    env.push_back("TMPDIR=" + home.string());
    env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    for (std::string& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    SkvRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = fileText(out);
    run.err = fileText(err);
    return run;
}

TEST(SkvCommandLine, AnswersAndMissingDisplaysEndWithoutStartingAnything) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int status;
        const char* outHas;  // nullptr: nothing on stdout
        const char* errHas;  // in the last line of stderr; nullptr: nothing on stderr
    };
    const Case cases[] = {
        {"help without a display", {"--help"}, {}, 0, "Usage: skv [--help | --version]", nullptr},
        {"help names what Quit does",
         {"-h"},
         {},
         0,
         "Quit                   does nothing",
         nullptr},
        {"help names the immediate first update",
         {"--help"},
         {},
         0,
         "--update-now fetches the first picture at once",
         nullptr},
        {"version", {"--version"}, {}, 0, "skv " SKYVANE_VERSION "\n", nullptr},
        {"help with a display", {"--help"}, {"DISPLAY=:1"}, 0, "skyvane-settings", nullptr},
        {"no display at all", {}, {}, 1, nullptr, "Skyvane needs a graphical session"},
        {"an X display nobody serves",
         {},
         {"DISPLAY=:64999"},
         1,
         nullptr,
         "the X display :64999 cannot be opened."},
        {"a platform Qt cannot open",
         {},
         {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=none-here"},
         1,
         nullptr,
         "Skyvane needs a graphical session"},
        {"a platform that does not exist",
         {},
         {"QT_QPA_PLATFORM=nonesuch"},
         1,
         nullptr,
         "Skyvane needs a graphical session"},
    };
    for (const Case& c : cases) {
        skvtest::TempDir dir;
        const fs::path home = dir.path() / "home";
        fs::create_directory(home);
        const SkvRun r = runSkv(home, c.args, c.env);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r.err;
        if (c.outHas)
            EXPECT_NE(r.out.find(c.outHas), std::string::npos) << c.label << ": " << r.out;
        else
            EXPECT_EQ(r.out, "") << c.label;
        if (c.errHas) {
            std::string last = r.err.substr(0, r.err.empty() ? 0 : r.err.size() - 1);
            last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
            EXPECT_EQ(last.rfind("skv: ", 0), 0u) << c.label << ": " << r.err;
            EXPECT_NE(last.find(c.errHas), std::string::npos) << c.label << ": " << r.err;
        } else {
            EXPECT_EQ(r.err, "") << c.label;
        }
        // Nothing started: no settings, no working folder, no lock.
        EXPECT_TRUE(fs::is_empty(home)) << c.label;
    }
}

}  // namespace
