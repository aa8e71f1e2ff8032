#include "channel_running_skv.h"

#include <thread>

#include "skv/app/control_protocol.h"
#include "skv/platform/linux/control_socket.h"
#include "skv/platform/linux/single_instance_lock.h"

namespace skv {

namespace {

struct Asked {
    bool reached = false;
    rt::Result<SkvStatus> answer = rt::Failure{};
};

Asked ask(const std::string& socketPath, ControlRequest request, std::chrono::milliseconds wait) {
    // No private folder for the socket: no skv can listen there either.
    if (socketPath.empty())
        return {false, rt::Failure{}};
    const ControlExchange exchange =
        askControlSocket(socketPath, std::string(requestWord(request)), wait);
    if (!exchange.reached)
        return {false, rt::Failure{exchange.problem}};
    if (!exchange.problem.empty())
        return {true, rt::Failure{exchange.problem + "."}};
    rt::Result<SkvStatus> answer = parseControlReply(request, exchange.reply);
    if (!answer.ok())
        return {true, rt::Failure{"Skyvane refused: " + answer.why() + "."}};
    return {true, std::move(answer)};
}

}  // namespace

SkvStatusReport ChannelRunningSkv::status() {
    Asked asked = ask(socketPath_, ControlRequest::Status, wait_);
    if (asked.reached && asked.answer.ok())
        return {true, asked.answer.value(), {}};
    if (asked.reached)
        return {true, std::nullopt, asked.answer.why()};
    // Nobody answers: an skv from before the channel may still hold the lock.
    SkvStatusReport byLock = LockFileRunningSkv(lockPath_).status();
    if (!asked.answer.why().empty())
        byLock.problem = "It cannot be asked how it is (" + asked.answer.why() + ").";
    return byLock;
}

CommandOutcome ChannelRunningSkv::update() {
    Asked asked = ask(socketPath_, ControlRequest::Update, wait_);
    if (asked.reached)
        return {true, asked.answer.ok() ? std::string() : asked.answer.why()};
    return LockFileRunningSkv(lockPath_).update();
}

StopOutcome ChannelRunningSkv::end(std::chrono::milliseconds wait) {
    Asked asked = ask(socketPath_, ControlRequest::End, wait_);
    if (!asked.reached || !asked.answer.ok())
        return LockFileRunningSkv(lockPath_).end(wait);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!lockHeldAt(lockPath_))
            return {true, {}};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {true,
            "Skyvane did not end within " + std::to_string(wait.count() / 1000) + " seconds."};
}

}  // namespace skv
