#include "skv/platform/linux/lookup/resolver_host_lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "skv/retrieval/connect.h"
#include "support/fakes.h"

namespace {

using skv::ResolverHostLookup;

// Waits for the resolver thread; the bound only keeps a broken resolver from
// hanging the suite.
void waitUntilFinished(const ResolverHostLookup& lookup) {
    // 3000 rounds of 10 ms make about 30 seconds at most. The assertion after the loop leaves only
    // this helper, so the calling test goes on and its own checks run too.
    for (int i = 0; i < 3000 && !lookup.lookupFinished(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(lookup.lookupFinished());
}

// Which of the two forms localhost gives depends on the machine's settings, so both are accepted.
bool isLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1";
}

TEST(ResolvableName, LeavesOutUserPartAndPort) {
    // The last colon does not always start a port: a bare "::1" must stay whole, while
    // "[::1]:8080" loses its brackets and its port.
    const std::pair<std::string, std::string> cases[] = {
        {"sat.example", "sat.example"},
        {"sat.example:8080", "sat.example"},
        {"ann:pw@sat.example:8080", "sat.example"},
        {"ann@sat.example", "sat.example"},
        {"[::1]:8080", "::1"},
        {"::1", "::1"},
        {"", ""},
    };
    for (const auto& [name, host] : cases) {
        EXPECT_EQ(ResolverHostLookup::resolvableName(name), host) << name;
    }
}

TEST(ResolverHostLookup, NamesThatResolve) {
    for (const std::string name : {"localhost", "localhost:8080", "ann:pw@localhost:8080"}) {
        // A new object for each name, so that an address left from the previous one cannot pass
        // for the answer.
        ResolverHostLookup lookup;
        lookup.setHostName(name);
        waitUntilFinished(lookup);
        EXPECT_TRUE(isLoopback(lookup.hostAddress())) << name << ": " << lookup.hostAddress();
    }
}

TEST(ResolverHostLookup, AnswersAtOnceForTheEmptyNameAndDottedAddresses) {
    ResolverHostLookup lookup;
    // Nothing here waits: the address must be right as soon as setHostName returns. An empty name
    // means this computer, which differs from the unknown address before any name was set.
    EXPECT_EQ(lookup.hostAddress(), "0.0.0.0");
    lookup.setHostName("");
    EXPECT_EQ(lookup.hostAddress(), "127.0.0.1");
    lookup.setHostName("192.0.2.9:81");
    EXPECT_EQ(lookup.hostAddress(), "192.0.2.9");
}

TEST(ResolverHostLookup, ANameUnderInvalidStaysUnknown) {
    ResolverHostLookup lookup;
    // The top-level domain invalid is reserved and never resolves. The look-up still finishes, so
    // finished does not mean found.
    lookup.setHostName("nothing-here.invalid");
    waitUntilFinished(lookup);
    EXPECT_EQ(lookup.hostAddress(), "0.0.0.0");
}

TEST(ResolverHostLookup, ANewNameAbandonsTheOldLookup) {
    ResolverHostLookup lookup;
    lookup.setHostName("localhost");
    // The first look-up may still be running at this point. Had its answer been kept, a loopback
    // address would show up below instead of the unknown one.
    lookup.setHostName("nothing-here.invalid");
    waitUntilFinished(lookup);
    // The first look-up may finish later; its answer must not show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(lookup.hostAddress(), "0.0.0.0");
}

TEST(ResolverHostLookup, DestroyingItDuringALookupIsSafe) {
    for (int i = 0; i < 5; ++i) {
        ResolverHostLookup lookup;
        lookup.setHostName("localhost");
    }
    // After several objects were destroyed early, a new one must still be able to finish a
    // look-up.
    ResolverHostLookup survivor;
    survivor.setHostName("localhost");
    waitUntilFinished(survivor);
    EXPECT_TRUE(isLoopback(survivor.hostAddress()));
}

// The wall clock and a pump that sleeps, as the program's window thread would.
class SystemClock : public skv::Clock {
  public:
    skv::LocalDateTime now() const override {
        const auto t = std::chrono::system_clock::now();
        const std::time_t secs = std::chrono::system_clock::to_time_t(t);
        std::tm tm{};
        localtime_r(&secs, &tm);
        // The milliseconds within the current second: a count ending in 12345 gives 345.
        const int ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() %
            1000);
        // The C library counts years from 1900 and months from zero.
        return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
    }
    // The steady clock does not jump when the wall clock is set. The cast keeps the low 32 bits,
    // so the count wraps after about 49.7 days.
    std::uint32_t tickCount() const override {
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
};

class SleepingPump : public skv::EventPump {
  public:
    void processPendingEvents() override {}
    // Nothing can wake this pump early, so it sleeps for the full time it is given.
    void waitForEvents(int maxMs) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(maxMs));
    }
};

TEST(ConnectWithResolver, LocalhostPassesAndAnInvalidNameFails) {
    ResolverHostLookup lookup;
    SleepingPump pump;
    SystemClock clock;
    skvtest::ScriptedDialogs dialogs;
    // The test starts no web server, so success here has to rest on the host name being found.
    EXPECT_TRUE(skv::connect("http://localhost/day.gif", 10, {lookup, pump, clock, dialogs}));
    EXPECT_TRUE(skv::connect("https://localhost/day.gif", 10, {lookup, pump, clock, dialogs}));
    EXPECT_FALSE(
        skv::connect("http://nothing-here.invalid/day.gif", 1, {lookup, pump, clock, dialogs}));
    // An unknown host is reported by the return value alone, without a dialog.
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
