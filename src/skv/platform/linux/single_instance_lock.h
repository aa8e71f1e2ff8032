#pragma once
// One skv per user: the file "skv.lock" in one folder per user
// (instanceLockFolder), locked (flock, exclusive) by the running skv for its
// whole life and holding its process number in decimal followed by a line
// feed. Other programs read that number to reach the running skv; the lock,
// not the file's existence, tells whether one runs (the file stays after the
// program ends).

#include <sys/types.h>

#include <string>

namespace skv {

inline constexpr const char* kLockFileName = "skv.lock";

class SingleInstanceLock {
  public:
    enum class Outcome {
        Held,         // this process holds the lock now
        HeldByOther,  // another process holds it; nothing was changed
        Unavailable,  // the lock file cannot be opened or locked (see why())
    };

    SingleInstanceLock() = default;
    ~SingleInstanceLock();  // releases the lock
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Opens (creating it with mode 0600, never through a symbolic link) and
    // locks the lock file at path, without waiting. When held, the file is
    // rewritten with this process's number.
    Outcome acquire(const std::string& path);

    // The process number the lock file names, or 0 when it names none;
    // meaningful after HeldByOther.
    pid_t holder() const { return holder_; }
    // Why the lock is unavailable, one sentence fragment.
    const std::string& why() const { return why_; }

  private:
    int fd_ = -1;
    pid_t holder_ = 0;
    std::string why_;
};

}  // namespace skv
