#include "resolver_host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

#include "runtime/runtime_error.h"
#include "skv/platform/common/lookup/resolvable_name.h"

namespace skv {

struct ResolverHostLookup::Job {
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

// The first IPv4 address of the name, else its first IPv6 address; the empty
// text when it has none.
std::string resolve(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &results) != 0)
        return {};
    std::string v4;
    std::string v6;
    for (const addrinfo* ai = results; ai != nullptr; ai = ai->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        if (ai->ai_family == AF_INET && v4.empty()) {
            const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
            if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text))
                v4 = text;
        } else if (ai->ai_family == AF_INET6 && v6.empty()) {
            const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(ai->ai_addr);
            if (inet_ntop(AF_INET6, &sin6->sin6_addr, text, sizeof text))
                v6 = text;
        }
    }
    freeaddrinfo(results);
    return v4.empty() ? v6 : v4;
}

}  // namespace

ResolverHostLookup::ResolverHostLookup() : current_(std::make_shared<Job>()) {}

ResolverHostLookup::~ResolverHostLookup() = default;

std::string ResolverHostLookup::resolvableName(const std::string& name) {
    return resolvableHostName(name);
}

void ResolverHostLookup::setHostName(const std::string& name) {
    // A new job: the thread of an earlier one keeps its own job alive and its
    // answer goes nowhere.
    auto job = std::make_shared<Job>();
    current_ = job;
    const std::string host = resolvableName(name);
    if (host.empty()) {
        job->finish("127.0.0.1");
        return;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        job->finish(host);
        return;
    }
    try {
        std::thread([job, host] {
            std::string found = resolve(host);
            job->finish(found.empty() ? std::string(kNoAddress) : std::move(found));
        }).detach();
    } catch (const std::system_error& e) {
        std::cerr << "skv: cannot start the host look-up of " << host << ": " << e.what()
                  << std::endl;
        job->finish(kNoAddress);
        rt::raise(rt::kOutOfMemory);
    }
}

std::string ResolverHostLookup::hostAddress() {
    std::lock_guard<std::mutex> lock(current_->mutex);
    return current_->address;
}

bool ResolverHostLookup::lookupFinished() const {
    std::lock_guard<std::mutex> lock(current_->mutex);
    return current_->finished;
}

}  // namespace skv
