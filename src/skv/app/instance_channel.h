#pragma once
// The one-skv-per-user channel, both of its ends. skv claims the instance
// at start and holds it for its whole life; another program of the user
// (the settings program) asks through the same channel whether skv runs and
// ends it. How the claim is held and how skv is reached is the adapter's.

#include <chrono>
#include <cstdint>
#include <string>

namespace skv {

struct StopOutcome {
    bool wasRunning = false;
    std::string problem;  // empty when skv is no longer running
};

class InstanceChannel {
  public:
    enum class Claim {
        Held,         // this process holds the instance now
        HeldByOther,  // another process holds it; nothing was changed
        Unavailable,  // the claim cannot be made (see why())
    };

    virtual ~InstanceChannel() = default;

    // skv's end: claims the instance without waiting; a claim held lasts
    // until the channel goes.
    virtual Claim claim() = 0;
    // After HeldByOther: the process number of the holder, 0 when unknown.
    virtual std::int64_t holder() const = 0;
    // Why the claim is unavailable, or what is missing from a held claim
    // (other programs cannot reach this one); one sentence fragment.
    virtual const std::string& why() const = 0;

    // The other end: ends the skv that holds the instance (as "End Skyvane"
    // does: settings saved, icon removed) and waits, at most `wait`, until
    // its claim is free. Nothing is ended that is not skv.
    virtual StopOutcome endRunningSkv(std::chrono::milliseconds wait) = 0;
};

}  // namespace skv
