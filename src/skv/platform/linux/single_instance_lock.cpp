#include "single_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "skv/platform/linux/instance_lock_folder.h"

namespace skv {

namespace {

// The process number at the start of the file, or 0.
pid_t readHolder(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0)
        return 0;
    long value = 0;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i) {
        value = value * 10 + (buf[i] - '0');
        if (value > 0x7fffffffL)
            return 0;
    }
    return static_cast<pid_t>(value);
}

// The lock is free when this process can take it; it is put back at once.
bool lockFree(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    ::flock(fd, LOCK_UN);
    return true;
}

// The process id the file holds for the end that stops skv: digits and a
// newline, nothing else.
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

SingleInstanceLock::Outcome SingleInstanceLock::acquire(const std::string& path) {
    why_.clear();
    holder_ = 0;
    // O_NONBLOCK: a FIFO planted under the name must not hang the start.
    files::UniqueFd fd(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (!fd.valid()) {
        why_ = path + ": " + std::strerror(errno);
        return Outcome::Unavailable;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        why_ = path + " is not a regular file of this user";
        return Outcome::Unavailable;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            holder_ = readHolder(fd.get());
            return Outcome::HeldByOther;
        }
        why_ = path + ": " + std::strerror(err);
        return Outcome::Unavailable;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if ((st.st_mode & 077) != 0)
        ::fchmod(fd.get(), 0600);  // left open to others by an older tool or by hand
    if (::ftruncate(fd.get(), 0) != 0 ||
        ::pwrite(fd.get(), pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock itself holds; only the number for other programs is missing.
        why_ = path + ": " + std::strerror(errno);
    }
    fd_ = std::move(fd);
    return Outcome::Held;
}

LockReport LinuxInstanceLock::take() {
    const std::string path = instanceLockPath();
    if (path.empty())
        return {LockOutcome::NoPlace, "", 0};
    switch (lock_.acquire(path)) {
        case SingleInstanceLock::Outcome::Held:
            return {LockOutcome::Held, lock_.why(), 0};
        case SingleInstanceLock::Outcome::HeldByOther:
            return {LockOutcome::HeldByOther, lock_.why(), static_cast<long>(lock_.holder())};
        case SingleInstanceLock::Outcome::Unavailable:
            break;
    }
    return {LockOutcome::Unavailable, lock_.why(), 0};
}

StopOutcome LockFileRunningSkv::end(std::chrono::milliseconds wait) {
    const std::string& lockPath = path_;
    const files::UniqueFd fd(
        ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid() || lockFree(fd.get()))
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

bool lockHeldAt(const std::string& lockPath) {
    const files::UniqueFd fd(
        ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    return fd.valid() && !lockFree(fd.get());
}

SkvStatusReport LockFileRunningSkv::status() {
    if (!lockHeldAt(path_))
        return {};
    return {true, std::nullopt, "It cannot be asked how it is."};
}

CommandOutcome LockFileRunningSkv::update() {
    if (!lockHeldAt(path_))
        return {false, "Skyvane is not running."};
    return {true, "Skyvane is running but cannot be asked to update."};
}

}  // namespace skv
