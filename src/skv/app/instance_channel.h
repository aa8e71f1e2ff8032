#pragma once
// The one-skv-per-user channel, both of its ends. skv takes the instance
// lock at start and holds it for its whole life (InstanceLock) and, once it
// holds it, answers the control channel (ControlChannel; the protocol is
// control_protocol.h); another program of the user, the settings program,
// reaches the skv that holds it through the same channel, asks for its
// status, has it update and ends it (RunningSkv). How the lock is held and
// how skv is reached is one adapter's, so the protocol lives in one place.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "skv/app/control_protocol.h"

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

// skv's end of the control channel: one request line in, one reply line
// out, served from the program's event loop.
class ControlChannel {
  public:
    virtual ~ControlChannel() = default;
    // Starts answering: every request line (without its line feed, at most
    // kMaxRequestBytes) is given to `answer`, whose reply line goes back.
    // The empty text, or a sentence why nobody can reach this skv.
    virtual std::string open(std::function<std::string(const std::string& request)> answer) = 0;
    // Stops answering and takes the channel away (the program is ending).
    virtual void close() = 0;
};

struct StopOutcome {
    bool wasRunning = false;
    std::string problem;  // empty when skv is no longer running
};

struct SkvStatusReport {
    bool running = false;
    std::optional<SkvStatus> status;  // when it answered
    std::string problem;              // why not, or empty
};

struct CommandOutcome {
    bool running = false;
    std::string problem;  // empty when skv took the command
};

// The other end: the skv that holds the lock, as another program sees it.
class RunningSkv {
  public:
    virtual ~RunningSkv() = default;
    // Ends the skv that holds the lock (as "End Skyvane" does: settings
    // saved, icon removed) and waits, at most `wait`, until the lock is
    // free. Nothing is ended that is not skv.
    virtual StopOutcome end(std::chrono::milliseconds wait) = 0;
    // What the running skv tells about itself; problem says why it could
    // not be asked (also when it runs but does not answer).
    virtual SkvStatusReport status() = 0;
    // Has the running skv update now, as "Force Update" does.
    virtual CommandOutcome update() = 0;
};

}  // namespace skv
