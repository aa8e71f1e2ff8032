#include "running_skv.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

namespace skv {

namespace {

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// The lock is free when this process can take it; it is put back at once.
bool lockFree(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    ::flock(fd, LOCK_UN);
    return true;
}

// The process id the file holds: digits and a newline, nothing else.
pid_t readPid(int fd) {
    char buf[24] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n < 2 || buf[n - 1] != '\n')
        return -1;
    long pid = 0;
    for (ssize_t i = 0; i < n - 1; ++i) {
        if (buf[i] < '0' || buf[i] > '9' || pid > 4194304)
            return -1;
        pid = pid * 10 + (buf[i] - '0');
    }
    return pid > 1 ? static_cast<pid_t>(pid) : -1;
}

bool isSkvProcess(pid_t pid) {
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return false;
    const std::string exe(target, static_cast<std::size_t>(n));
    return exe.substr(exe.rfind('/') + 1) == "skv";
}

}  // namespace

StopOutcome stopRunningSkv(const std::string& lockPath, std::chrono::milliseconds wait) {
    Fd fd(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() < 0 || lockFree(fd.get()))
        return {};
    const pid_t pid = readPid(fd.get());
    if (pid < 0)
        return {true, "Skyvane is running, but its lock file " + lockPath +
                          " names no process; end it from its tray menu."};
    if (!isSkvProcess(pid))
        return {true, "The lock file " + lockPath + " names process " + std::to_string(pid) +
                          ", which is not skv; nothing was ended."};
    if (::kill(pid, SIGTERM) != 0)
        return {true, "Skyvane (process " + std::to_string(pid) +
                          ") cannot be ended: " + std::strerror(errno) + "."};
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (lockFree(fd.get()))
            return {true, {}};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {true, "Skyvane (process " + std::to_string(pid) + ") did not end within " +
                      std::to_string(wait.count() / 1000) + " seconds."};
}

std::string startDetached(const std::string& program, const std::vector<std::string>& args) {
    if (::access(program.c_str(), X_OK) != 0)
        return "Skyvane cannot be started: " + program + " is not a program (" +
               std::strerror(errno) + ").";
    // Built before fork: the child of a threaded program only calls exec.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Two forks: the program belongs to no process of ours, so it is never
    // left a zombie of this one and outlives it.
    const pid_t child = ::fork();
    if (child < 0)
        return std::string("Skyvane cannot be started: ") + std::strerror(errno) + ".";
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "Skyvane cannot be started: the system refused a new process.";
    return {};
}

}  // namespace skv
