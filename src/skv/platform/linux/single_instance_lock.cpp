#include "single_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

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

}  // namespace

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

SingleInstanceLock::Outcome SingleInstanceLock::acquire(const std::string& path) {
    why_.clear();
    holder_ = 0;
    // O_NONBLOCK: a FIFO planted under the name must not hang the start.
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        why_ = path + ": " + std::strerror(errno);
        return Outcome::Unavailable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        why_ = path + " is not a regular file of this user";
        ::close(fd);
        return Outcome::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            holder_ = readHolder(fd);
            ::close(fd);
            return Outcome::HeldByOther;
        }
        why_ = path + ": " + std::strerror(err);
        ::close(fd);
        return Outcome::Unavailable;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if ((st.st_mode & 077) != 0)
        ::fchmod(fd, 0600);  // left open to others by an older tool or by hand
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock itself holds; only the number for other programs is missing.
        why_ = path + ": " + std::strerror(errno);
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    return Outcome::Held;
}

}  // namespace skv
