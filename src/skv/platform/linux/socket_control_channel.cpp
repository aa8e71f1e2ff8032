#include "socket_control_channel.h"

#include <QSocketNotifier>

#include "skv/platform/linux/instance_lock_folder.h"

namespace skv {

SocketControlChannel::SocketControlChannel() = default;

SocketControlChannel::~SocketControlChannel() = default;

std::string SocketControlChannel::open(
    std::function<std::string(const std::string& request)> answer) {
    const std::string path = controlSocketPathBeside(instanceLockPath());
    if (path.empty())
        return "there is no private folder for its socket";
    auto server = std::make_unique<ControlSocketServer>();
    if (std::string why = server->listen(path); !why.empty())
        return why;
    server_ = std::move(server);
    answer_ = std::move(answer);
    notifier_ = std::make_unique<QSocketNotifier>(server_->fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { server_->serveOne(answer_); });
    return {};
}

void SocketControlChannel::close() {
    notifier_.reset();
    server_.reset();
}

}  // namespace skv
