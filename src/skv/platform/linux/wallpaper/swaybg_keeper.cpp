#include "skv/platform/linux/wallpaper/swaybg_keeper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "skv/platform/common/wallpaper/command_runner.h"

extern char** environ;

namespace skv {

namespace {

// Waits up to ms for the child to end; true with its status when it did.
bool endedWithin(pid_t pid, int ms, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

unsigned long long swaybgStartTime(pid_t pid) {
    if (pid <= 0)
        return 0;
    const std::string dir = "/proc/" + std::to_string(pid);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || st.st_uid != ::getuid())
        return 0;
    std::ifstream in(dir + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return 0;
    // "pid (comm) state ..."; comm may hold blanks and parentheses.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        line.substr(open + 1, close - open - 1) != "swaybg") {
        return 0;
    }
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // After comm: state is field 3; starttime is field 22.
    for (int i = 3; i <= 22 && (fields >> field); ++i) {
        if (i == 22)
            return std::strtoull(field.c_str(), nullptr, 10);
    }
    return 0;
}

SwaybgKeeper::SwaybgKeeper(std::string stateFile, int settleMs)
    : stateFile_(std::move(stateFile)), settleMs_(settleMs) {}

void SwaybgKeeper::remember(pid_t pid, unsigned long long startTime) const {
    if (stateFile_.empty())
        return;
    const std::string temporary = stateFile_ + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << pid << ' ' << startTime << '\n';
        if (!out)
            return;
    }
    std::rename(temporary.c_str(), stateFile_.c_str());
}

void SwaybgKeeper::endPrevious(pid_t pid, unsigned long long startTime) {
    // The same process only: same PID, same start time, still a swaybg of ours.
    if (pid <= 0 || startTime == 0 || swaybgStartTime(pid) != startTime)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    // Reaps it when it is a child of this run; a swaybg of an earlier run
    // is reaped by its new parent.
    if (!endedWithin(pid, 2000, status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, WNOHANG);
    }
}

bool SwaybgKeeper::recalled(pid_t& pid, unsigned long long& startTime) const {
    if (stateFile_.empty())
        return false;
    std::ifstream in(stateFile_);
    return static_cast<bool>(in >> pid >> startTime);
}

void SwaybgKeeper::stop() {
    pid_t pid = -1;
    unsigned long long startTime = 0;
    if (!recalled(pid, startTime))
        return;
    endPrevious(pid, startTime);
    std::remove(stateFile_.c_str());
    current_ = -1;
}

StepOutcome SwaybgKeeper::replace(const Argv& argv) {
    pid_t previous = -1;
    unsigned long long previousStart = 0;
    recalled(previous, previousStart);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        CommandResult result;
        result.errors = std::strerror(spawned);
        return StepOutcome::failure(describeFailure(argv, result));
    }

    int status = 0;
    if (endedWithin(pid, settleMs_, status)) {
        // It could not show the picture; the previous swaybg keeps drawing.
        CommandResult result;
        result.started = true;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return StepOutcome::failure(describeFailure(argv, result));
    }
    current_ = pid;
    remember(pid, swaybgStartTime(pid));
    endPrevious(previous, previousStart);
    return StepOutcome::success();
}

}  // namespace skv
