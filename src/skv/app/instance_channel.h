#pragma once
// The one-skv-per-user channel, both of its ends. skv takes the instance
// lock at start and holds it for its whole life (InstanceLock); another
// program of the user, the settings program, reaches the skv that holds it
// through the same channel and ends it (RunningSkv). How the lock is held
// and how skv is reached is one adapter's, so the protocol lives in one
// place.

#include <chrono>
#include <string>

namespace skv {

enum class LockOutcome {
    NoPlace,      // no private folder for the lock file: nothing to lock
    Held,         // this process holds the lock now
    HeldByOther,  // another process holds it; nothing was changed
    Unavailable,  // the lock file cannot be opened or locked (see why)
};

struct LockReport {
    LockOutcome outcome = LockOutcome::Held;
    // Why the lock is unavailable, or, when held, why the lock file does not
    // name this process; one sentence fragment or empty.
    std::string why;
    // The process number the lock file names after HeldByOther, 0 for none.
    long holder = 0;
};

// skv's end: one skv per user; the lock is held for the life of the adapter.
class InstanceLock {
  public:
    virtual ~InstanceLock() = default;
    virtual LockReport take() = 0;
};

struct StopOutcome {
    bool wasRunning = false;
    std::string problem;  // empty when skv is no longer running
};

// The other end: the skv that holds the lock, as another program sees it.
class RunningSkv {
  public:
    virtual ~RunningSkv() = default;
    // Ends the skv that holds the lock (as "End Skyvane" does: settings
    // saved, icon removed) and waits, at most `wait`, until the lock is
    // free. Nothing is ended that is not skv.
    virtual StopOutcome end(std::chrono::milliseconds wait) = 0;
};

}  // namespace skv
