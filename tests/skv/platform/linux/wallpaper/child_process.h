#pragma once
// Starts a helper program for a test (Xvfb, a private D-Bus daemon) and
// reads the first line it writes on a pipe; stops it when destroyed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace skvtest {

class ChildProcess {
  public:
    // Runs argv; "{fd}" in an argument is replaced by the number of the pipe
    // end the program writes its line to (its standard output otherwise).
    explicit ChildProcess(std::vector<std::string> argv, int timeoutMs = 10000) {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        bool usesFd = false;
        for (std::string& a : argv) {
            if (a == "{fd}") {
                a = std::to_string(fds[1]);
                usesFd = true;
            }
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!usesFd)
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (pid_ > 0) {
            pollfd p{fds[0], POLLIN, 0};
            char c = 0;
            while (::poll(&p, 1, timeoutMs) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
                line_ += c;
        }
        ::close(fds[0]);
    }
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    bool running() const { return pid_ > 0 && !line_.empty(); }
    const std::string& line() const { return line_; }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::string line_;
};

}  // namespace skvtest
