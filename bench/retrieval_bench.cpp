// Runs one retrieval operation with the real adapters so that a script can
// measure it with /usr/bin/time:
//   retrieval_bench download <address> <file>   the fetch over libcurl
//   retrieval_bench connect <address> <limit>   the pre-check with the resolver thread
//   retrieval_bench pause <seconds>              the wait before a repeated transfer

#include <chrono>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>

#include "skv/core/message_log.h"
#include "skv/platform/linux/http/curl_http_component.h"
#include "skv/platform/linux/lookup/resolver_host_lookup.h"
#include "skv/retrieval/connect.h"
#include "skv/retrieval/httpget.h"
#include "skv/retrieval/pause.h"

namespace {

class WallClock : public skv::Clock {
  public:
    skv::LocalDateTime now() const override {
        const auto t = std::chrono::system_clock::now();
        const std::time_t secs = std::chrono::system_clock::to_time_t(t);
        std::tm tm{};
        localtime_r(&secs, &tm);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
        return {
            tm.tm_year + 1900,          tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            static_cast<int>(ms % 1000)};
    }
    std::uint32_t tickCount() const override {
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
};

// An event loop with no events: waiting is sleeping.
class IdlePump : public skv::EventPump {
  public:
    void processPendingEvents() override {}
    void waitForEvents(int maxMs) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(maxMs));
    }
};

class NoDialogs : public skv::Dialogs {
  public:
    int messageBox(const std::string& text, const std::string&, skv::BoxIcon,
                   skv::BoxButtons) override {
        std::cerr << "box: " << text << std::endl;
        return skv::kBoxCancel;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    WallClock clock;
    IdlePump pump;
    NoDialogs dialogs;
    if (mode == "download" && argc == 4) {
        skv::SkvContext ctx;
        ctx.appPath = "/tmp";
        ctx.expectedSize = 1000000000;
        skv::MessageLog log(ctx, clock, {});
        skv::CurlHttpComponent http(pump);
        skv::HttpGet fetch(ctx, {http, dialogs, pump, clock, log, nullptr, nullptr});
        fetch.httpget(argv[2], argv[3]);
        std::cout << "status " << ctx.retrieveStatus << " " << ctx.retrieveMessage << std::endl;
        return ctx.retrieveStatus == "OK" ? 0 : 1;
    }
    if (mode == "connect" && argc == 4) {
        skv::ResolverHostLookup lookup;
        const bool found = skv::connect(argv[2], static_cast<rt::Int16>(std::stoi(argv[3])),
                                        {lookup, pump, clock, dialogs});
        std::cout << "connect " << (found ? "true" : "false") << std::endl;
        return 0;
    }
    if (mode == "pause" && argc == 3) {
        int passes = 0;
        skv::pause(std::stof(argv[2]), pump, clock, [&passes] { ++passes; });
        std::cout << "pause passes " << passes << std::endl;
        return 0;
    }
    std::cerr << "usage: retrieval_bench download <address> <file> | connect <address> <limit> | "
                 "pause <seconds>"
              << std::endl;
    return 2;
}
