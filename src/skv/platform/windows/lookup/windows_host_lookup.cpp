#include "skv/platform/windows/lookup/windows_host_lookup.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>
#include <system_error>
#include <thread>

#include "runtime/diagnostics.h"
#include "runtime/runtime_error.h"
#include "skv/platform/common/lookup/resolvable_name.h"
#include "skv/platform/windows/wide_text.h"

namespace skv {

struct WindowsHostLookup::Job {
    mutable std::mutex mutex;
    std::string address = kNoAddress;
    bool finished = false;

    void finish(std::string found) {
        std::lock_guard<std::mutex> lock(mutex);
        address = std::move(found);
        finished = true;
    }
};

namespace {

// Winsock for the lifetime of one look-up on its thread.
class WinsockScope {
  public:
    WinsockScope() {
        WSADATA data{};
        started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockScope() {
        if (started_)
            ::WSACleanup();
    }
    WinsockScope(const WinsockScope&) = delete;
    WinsockScope& operator=(const WinsockScope&) = delete;
    bool started() const { return started_; }

  private:
    bool started_ = false;
};

// The first IPv4 address of the name, else its first IPv6 address; the empty
// text when it has none.
std::string resolve(const std::string& name) {
    const WinsockScope winsock;
    if (!winsock.started())
        return {};
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    ADDRINFOW* results = nullptr;
    if (::GetAddrInfoW(wideFromUtf8(name).c_str(), nullptr, &hints, &results) != 0)
        return {};
    std::string v4;
    std::string v6;
    for (const ADDRINFOW* ai = results; ai != nullptr; ai = ai->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        if (ai->ai_family == AF_INET && v4.empty()) {
            auto* sin = reinterpret_cast<sockaddr_in*>(ai->ai_addr);
            if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text))
                v4 = text;
        } else if (ai->ai_family == AF_INET6 && v6.empty()) {
            auto* sin6 = reinterpret_cast<sockaddr_in6*>(ai->ai_addr);
            if (::inet_ntop(AF_INET6, &sin6->sin6_addr, text, sizeof text))
                v6 = text;
        }
    }
    ::FreeAddrInfoW(results);
    return v4.empty() ? v6 : v4;
}

bool isDottedIpv4(const std::string& host) {
    in_addr v4{};
    return ::inet_pton(AF_INET, host.c_str(), &v4) == 1;
}

}  // namespace

WindowsHostLookup::WindowsHostLookup() : current_(std::make_shared<Job>()) {}

WindowsHostLookup::~WindowsHostLookup() = default;

void WindowsHostLookup::setHostName(const std::string& name) {
    // A new job: the thread of an earlier one keeps its own job alive and its
    // answer goes nowhere.
    auto job = std::make_shared<Job>();
    current_ = job;
    const std::string host = resolvableHostName(name);
    if (host.empty()) {
        job->finish("127.0.0.1");
        return;
    }
    if (isDottedIpv4(host)) {
        job->finish(host);
        return;
    }
    try {
        std::thread([job, host] {
            std::string found = resolve(host);
            job->finish(found.empty() ? std::string(kNoAddress) : std::move(found));
        }).detach();
    } catch (const std::system_error& e) {
        rt::report("skv: cannot start the host look-up of " + host + ": " + e.what());
        job->finish(kNoAddress);
        rt::raise(rt::kOutOfMemory);
    }
}

std::string WindowsHostLookup::hostAddress() {
    std::lock_guard<std::mutex> lock(current_->mutex);
    return current_->address;
}

bool WindowsHostLookup::lookupFinished() const {
    std::lock_guard<std::mutex> lock(current_->mutex);
    return current_->finished;
}

}  // namespace skv
