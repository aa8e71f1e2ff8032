#pragma once
// The instance channel over a lock file, both of its ends. One skv per user: the
// file "skv.lock" in one folder per user (instanceLockFolder), locked
// (flock, exclusive) by the running skv for its whole life and holding its
// process number in decimal followed by a line feed. Other programs read
// that number to reach the running skv and end it with SIGTERM, which does
// what "End Skyvane" does; the lock, not the file's existence, tells
// whether one runs (the file stays after the program ends).

#include <chrono>
#include <cstdint>
#include <string>

#include "files/posix/unique_fd.h"
#include "skv/app/instance_channel.h"

namespace skv {

inline constexpr const char* kLockFileName = "skv.lock";

class SingleInstanceLock {
  public:
    enum class Outcome {
        Held,         // this process holds the lock now
        HeldByOther,  // another process holds it; nothing was changed
        Unavailable,  // the lock file cannot be opened or locked (see why())
    };

    SingleInstanceLock() = default;  // the lock is released when it goes
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Opens (creating it with mode 0600, never through a symbolic link) and
    // locks the lock file at path, without waiting. When held, the file is
    // rewritten with this process's number.
    Outcome acquire(const std::string& path);

    // The process number the lock file names, or 0 when it names none;
    // meaningful after HeldByOther.
    std::int64_t holder() const { return holder_; }
    // Why the lock is unavailable, one sentence fragment.
    const std::string& why() const { return why_; }

  private:
    files::UniqueFd fd_;
    std::int64_t holder_ = 0;
    std::string why_;
};

// skv's end: skv.lock in instanceLockFolder, held until the adapter goes.
class LinuxInstanceLock : public InstanceLock {
  public:
    LockReport take() override;

  private:
    SingleInstanceLock lock_;
};

// True when a process holds the lock file at lockPath.
bool lockHeldAt(const std::string& lockPath);

// The other end, over the lock file at lockPath: SIGTERM to the process the
// file names. Nothing is sent when the lock is free or absent, when the
// file does not name a process, or when that process is not a program
// called skv. It can tell whether skv runs, but cannot ask it anything or
// have it update.
class LockFileRunningSkv : public RunningSkv {
  public:
    explicit LockFileRunningSkv(std::string lockPath) : path_(std::move(lockPath)) {}
    StopOutcome end(std::chrono::milliseconds wait) override;
    SkvStatusReport status() override;
    CommandOutcome update() override;

  private:
    std::string path_;
};

}  // namespace skv
