#include "connect.h"

#include <cstdint>

#include "runtime/runtime_error.h"
#include "skv/retrieval/pause.h"
#include "skv/suntime/procerror.h"

namespace skv {

namespace {

// Longest sleep between two polls of the look-up.
constexpr int kPollMs = 50;

long long wholeSeconds(const LocalDateTime& t) {
    LocalDateTime second = t;
    second.millisecond = 0;
    return localMilliseconds(second) / 1000;
}

// Runs a step; a failure reaches the error dialog with the standard text of
// its number, whatever the look-up said.
template <typename Step>
auto standardText(Step step) {
    return [step]() {
        try {
            step();
        } catch (const rt::RuntimeError& e) {
            throw rt::RuntimeError(e.number());
        }
    };
}

}  // namespace

std::string connectHostName(const std::string& address) {
    std::string host;
    if (address.rfind("http://", 0) == 0) {
        host = address.substr(7);
    } else if (address.rfind("https://", 0) == 0) {
        host = address.substr(8);
    }
    const std::size_t slash = host.find('/');
    if (slash != std::string::npos)
        host.resize(slash);
    return host;
}

bool connect(const std::string& address, rt::Int16 limit, ConnectPorts ports) {
    rt::ErrorTail tail = procErrorTail(ports.dialogs, "tabs", "general", "connect");
    const long long start = wholeSeconds(ports.clock.now());
    // The wall clock alone would let a clock set back during the wait keep
    // polling for as long as it was set back; the tick counter ends the wait
    // after limit + 1 seconds, the longest the wall clock allows.
    const std::uint32_t startTick = ports.clock.tickCount();
    const long long tickLimitMs = (static_cast<long long>(limit) + 1) * 1000;
    const std::string host = connectHostName(address);
    if (!tail.run(standardText([&] { ports.lookup.setHostName(host); })))
        return false;
    ports.pump.processPendingEvents();
    for (;;) {
        std::string found;
        if (!tail.run(standardText([&] { found = ports.lookup.hostAddress(); })))
            return false;
        if (!tail.lastFailed() && found != kNoAddress)
            return true;
        ports.pump.waitForEvents(kPollMs);
        if (wholeSeconds(ports.clock.now()) - start > limit)
            return false;
        const std::uint32_t ticked = ports.clock.tickCount() - startTick;
        if (static_cast<long long>(ticked) >= tickLimitMs)
            return false;
    }
}

}  // namespace skv
