#include "skv/platform/linux/wallpaper/posix_command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "files/posix/unique_fd.h"

extern char** environ;

namespace skv {

namespace {

struct Pipe {
    files::UniqueFd end[2];
    bool open() {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        end[0].reset(fds[0]);
        end[1].reset(fds[1]);
        return true;
    }
    int fd(int i) const { return end[i].get(); }
    void closeEnd(int i) { end[i].reset(); }
};

// Reads one piece of what is waiting on a non-blocking pipe. False when
// nothing more is there for now; `open` turns false at end of file.
bool drainOnce(int fd, bool& open, std::string& into) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    if (n == 0 || (errno != EINTR && errno != EAGAIN))
        open = false;
    return n < 0 && errno == EINTR;
}

}  // namespace

std::string describeFailure(const std::vector<std::string>& argv, const CommandResult& result) {
    std::string command = argv.empty() ? std::string("(none)") : argv.front();
    if (!result.started)
        return command + " could not be started: " + result.errors;
    std::string text =
        command + (result.exitCode < 0 ? std::string(" did not finish")
                                       : " ended with status " + std::to_string(result.exitCode));
    if (!result.errors.empty()) {
        std::string detail = result.errors;
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r'))
            detail.pop_back();
        text += ": " + detail;
    }
    return text;
}

CommandResult PosixCommandRunner::run(const std::vector<std::string>& argv) {
    CommandResult result;
    if (argv.empty()) {
        result.errors = "empty command";
        return result;
    }
    Pipe out, err;
    if (!out.open() || !err.open()) {
        result.errors = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd(1), 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd(1), 2);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    out.closeEnd(1);
    err.closeEnd(1);
    if (spawned != 0) {
        result.errors = std::strerror(spawned);
        return result;
    }
    result.started = true;

    // Read until the program exits (a helper it leaves running may keep the
    // pipes open) or the time limit passes.
    ::fcntl(out.fd(0), F_SETFL, O_NONBLOCK);
    ::fcntl(err.fd(0), F_SETFL, O_NONBLOCK);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs_);
    bool outOpen = true, errOpen = true, exited = false;
    int status = 0;
    while (!exited) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            break;
        pollfd fds[2] = {{outOpen ? out.fd(0) : -1, POLLIN, 0},
                         {errOpen ? err.fd(0) : -1, POLLIN, 0}};
        ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 50)));
        while (outOpen && drainOnce(out.fd(0), outOpen, result.output)) {
        }
        while (errOpen && drainOnce(err.fd(0), errOpen, result.errors)) {
        }
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if (exited) {
        while (outOpen && drainOnce(out.fd(0), outOpen, result.output)) {
        }
        while (errOpen && drainOnce(err.fd(0), errOpen, result.errors)) {
        }
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.errors += "stopped after " + std::to_string(timeLimitMs_) + " ms";
    }
    return result;
}

}  // namespace skv
