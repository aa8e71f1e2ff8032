#pragma once
// The running skv as another program of the same user reaches it: through
// the control socket (control_socket.h) for its status, an update and its
// end, and through the lock file to tell whether it runs and when it has
// ended. An skv that holds the lock but does not answer on the socket is
// ended as before, by SIGTERM (LockFileRunningSkv).

#include <chrono>
#include <string>

#include "skv/app/instance_channel.h"

namespace skv {

class ChannelRunningSkv : public RunningSkv {
  public:
    // wait: how long one request may take.
    ChannelRunningSkv(std::string socketPath, std::string lockPath,
                      std::chrono::milliseconds wait = std::chrono::milliseconds(2000))
        : socketPath_(std::move(socketPath)), lockPath_(std::move(lockPath)), wait_(wait) {}

    StopOutcome end(std::chrono::milliseconds wait) override;
    SkvStatusReport status() override;
    CommandOutcome update() override;

  private:
    std::string socketPath_;
    std::string lockPath_;
    std::chrono::milliseconds wait_;
};

}  // namespace skv
