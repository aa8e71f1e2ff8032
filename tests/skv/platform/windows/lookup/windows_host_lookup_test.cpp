#include "skv/platform/windows/lookup/windows_host_lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "skv/platform/windows/windows_clock.h"
#include "skv/retrieval/connect.h"
#include "support/fakes.h"

namespace {

using skv::WindowsHostLookup;

// Waits for the resolver thread; the bound only keeps a broken resolver from
// hanging the suite.
void waitUntilFinished(const WindowsHostLookup& lookup) {
    for (int i = 0; i < 3000 && !lookup.lookupFinished(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(lookup.lookupFinished());
}

bool isLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1";
}

TEST(WindowsHostLookup, NamesThatResolve) {
    for (const std::string name : {"localhost", "localhost:8080", "ann:pw@localhost:8080"}) {
        WindowsHostLookup lookup;
        lookup.setHostName(name);
        waitUntilFinished(lookup);
        EXPECT_TRUE(isLoopback(lookup.hostAddress())) << name << ": " << lookup.hostAddress();
    }
}

TEST(WindowsHostLookup, AnswersAtOnceForTheEmptyNameAndDottedAddresses) {
    WindowsHostLookup lookup;
    EXPECT_EQ(lookup.hostAddress(), "0.0.0.0");
    lookup.setHostName("");
    EXPECT_EQ(lookup.hostAddress(), "127.0.0.1");
    lookup.setHostName("192.0.2.9:81");
    EXPECT_EQ(lookup.hostAddress(), "192.0.2.9");
}

TEST(WindowsHostLookup, NamesThatDoNotResolveStayUnknown) {
    for (const std::string name : {"nonexistent.invalid", "nothing-here.invalid:8080"}) {
        WindowsHostLookup lookup;
        lookup.setHostName(name);
        waitUntilFinished(lookup);
        EXPECT_EQ(lookup.hostAddress(), "0.0.0.0") << name;
    }
}

TEST(WindowsHostLookup, ANewNameAbandonsTheOldLookup) {
    WindowsHostLookup lookup;
    lookup.setHostName("localhost");
    lookup.setHostName("nonexistent.invalid");
    waitUntilFinished(lookup);
    // The first look-up may finish later; its answer must not show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(lookup.hostAddress(), "0.0.0.0");
}

TEST(WindowsHostLookup, DestroyingItDuringALookupIsSafe) {
    for (int i = 0; i < 5; ++i) {
        WindowsHostLookup lookup;
        lookup.setHostName("localhost");
    }
    WindowsHostLookup survivor;
    survivor.setHostName("localhost");
    waitUntilFinished(survivor);
    EXPECT_TRUE(isLoopback(survivor.hostAddress()));
}

// A pump that sleeps, as the program's window thread would.
class SleepingPump : public skv::EventPump {
  public:
    void processPendingEvents() override {}
    void waitForEvents(int maxMs) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(maxMs));
    }
};

// The fetch's pre-check reads the look-up until its bound (in seconds) is
// up: localhost passes within it, a name that never resolves fails at it
// without a dialog.
TEST(ConnectWithWindowsLookup, LocalhostPassesAndAnInvalidNameFailsAtTheBound) {
    WindowsHostLookup lookup;
    SleepingPump pump;
    skv::WindowsClock clock;
    skvtest::ScriptedDialogs dialogs;
    EXPECT_TRUE(skv::connect("http://localhost/day.gif", 10, {lookup, pump, clock, dialogs}));
    EXPECT_TRUE(skv::connect("https://localhost/day.gif", 10, {lookup, pump, clock, dialogs}));
    EXPECT_FALSE(
        skv::connect("http://nonexistent.invalid/day.gif", 1, {lookup, pump, clock, dialogs}));
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
