#pragma once
// skv's end of the control channel on Linux: the control socket
// (control_socket.h) beside the single-instance lock, served from the Qt
// event loop when it becomes readable. The answer runs on the event loop's
// thread, like a menu command.

#include <memory>
#include <string>

#include "skv/app/instance_channel.h"
#include "skv/platform/linux/control_socket.h"

class QSocketNotifier;

namespace skv {

class SocketControlChannel : public ControlChannel {
  public:
    SocketControlChannel();
    ~SocketControlChannel() override;
    std::string open(std::function<std::string(const std::string& request)> answer) override;
    void close() override;

  private:
    std::unique_ptr<ControlSocketServer> server_;
    std::function<std::string(const std::string&)> answer_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace skv
