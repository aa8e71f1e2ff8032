/*
 * Tests the check that an address's host can be resolved: connectHostName cuts the host out, and
 * connect hands it to the look-up and polls for an address until one arrives, the user cancels or
 * time runs out. No real time passes, because each wait in AdvancingPump moves CalendarClock on by
 * the milliseconds asked for, which makes the waiting times exact. FakeLookup decides when an
 * address appears and which calls fail, and ScriptedDialogs supplies the answers to the resulting
 * dialogs.
 */
#include "skv/retrieval/connect.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "calendar_clock.h"
#include "runtime/runtime_error.h"
#include "support/fakes.h"

namespace {

using skvtest::AdvancingPump;
using skvtest::CalendarClock;
using skvtest::ScriptedDialogs;

// A look-up that finds its address after a number of reads, and raises
// chosen failures.
class FakeLookup : public skv::HostLookup {
  public:
    std::vector<std::string> names;
    // The number of reads that come back without an address: with 5 the sixth read finds it, with
    // 0 the first.
    int readsUntilFound = 0;  // -1: never found
    std::string address = "192.0.2.7";
    int reads = 0;
    std::deque<int> writeFailures;  // failure numbers of the next writes
    std::deque<int> readFailures;   // failure numbers of the next reads

    void setHostName(const std::string& name) override {
        // Recorded before a failure can be raised, so a failed write leaves its name here too.
        names.push_back(name);
        if (!writeFailures.empty()) {
            const int n = writeFailures.front();
            // Taken off the queue before raising, so each number fails one write and the next
            // write goes on to the following number.
            writeFailures.pop_front();
            rt::raise(n, "look-up control text");
        }
    }
    std::string hostAddress() override {
        // Failed reads count as well. With one queued failure and readsUntilFound 0, read 1 raises
        // and read 2 returns the address.
        ++reads;
        if (!readFailures.empty()) {
            const int n = readFailures.front();
            readFailures.pop_front();
            rt::raise(n, "look-up control text");
        }
        if (readsUntilFound >= 0 && reads > readsUntilFound)
            return address;
        return skv::kNoAddress;
    }
};

// The host runs from the two slashes to the next slash or the end, so a port and a user name stay
// in it. A query does not end it: "sat.example?x=1/2" is cut at the slash inside the query, giving
// "sat.example?x=1". An empty result stands for an address without a usable scheme or host.
TEST(ConnectHostName, OnlyALowerCaseHttpOrHttpsSchemeIsCut) {
    const std::pair<std::string, std::string> cases[] = {
        {"http://sat.example/images/day.gif", "sat.example"},
        {"https://sat.example/images/day.gif", "sat.example"},
        {"https://sat.example", "sat.example"},
        {"https://sat.example:8443/day.gif", "sat.example:8443"},
        {"https://ann:pw@sat.example/day.gif", "ann:pw@sat.example"},
        {"https:///day.gif", ""},
        {"HTTPS://sat.example/day.gif", ""},
        {"httpss://sat.example/day.gif", ""},
        {"http://sat.example", "sat.example"},
        {"http://sat.example:8080/day.gif", "sat.example:8080"},
        {"http://ann:pw@sat.example/day.gif", "ann:pw@sat.example"},
        {"http://sat.example?x=1/2", "sat.example?x=1"},
        {"http:///day.gif", ""},
        {"HTTP://sat.example/day.gif", ""},
        {"Http://sat.example/day.gif", ""},
        {"ftp://sat.example/day.gif", ""},
        {"sat.example/day.gif", ""},
        {"http:/", ""},
        {"", ""},
    };
    for (const auto& [address, host] : cases) {
        EXPECT_EQ(skv::connectHostName(address), host) << address;
    }
}

class ConnectTest : public ::testing::Test {
  protected:
    bool check(const std::string& address, rt::Int16 limit = 10) {
        return skv::connect(address, limit, {lookup, pump, clock, dialogs});
    }

    FakeLookup lookup;
    // Has to stand before the pump, which keeps a reference to it.
    CalendarClock clock;
    AdvancingPump pump{clock};
    ScriptedDialogs dialogs;
};

TEST_F(ConnectTest, AHostThatResolvesAtOnceAnswersWithoutWaiting) {
    clock.epochMs = 1204902309000LL;
    EXPECT_TRUE(check("http://sat.example/day.gif"));
    EXPECT_EQ(lookup.names, std::vector<std::string>{"sat.example"});
    EXPECT_EQ(pump.waits, 0);
    // Pending events are processed once even though no wait is needed.
    EXPECT_EQ(pump.processed, 1);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ConnectTest, AnHttpsHostThatIsNotFoundAnswersFalse) {
    // Offline, the catalogue's https pictures end the update silently.
    lookup.readsUntilFound = -1;
    EXPECT_FALSE(check("https://cdn.sat.example/GOES19/day.jpg"));
    EXPECT_EQ(lookup.names, std::vector<std::string>{"cdn.sat.example"});
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ConnectTest, WaitsInTheEventPumpUntilTheAddressIsKnown) {
    clock.epochMs = 1204902309000LL;
    lookup.readsUntilFound = 5;
    EXPECT_TRUE(check("https://sat.example/day.gif"));
    EXPECT_EQ(lookup.names, std::vector<std::string>{"sat.example"});
    // Each of the five reads without an address is followed by one wait; the sixth read ends the
    // polling.
    EXPECT_EQ(pump.waits, 5);
    EXPECT_LE(pump.maxWait, 50);
}

struct LimitCase {
    const char* name;
    long long startEpochMs;
    rt::Int16 limit;
    long waitedMs;  // when connect gives up
};

TEST_F(ConnectTest, GivesUpWhenMoreWholeSecondsThanTheLimitHavePassed) {
    const LimitCase cases[] = {
        {"start on a whole second", 1204902309000LL, 10, 11000},
        {"start late in a second", 1204902309900LL, 10, 10100},
        {"across midnight", 1204934395000LL, 10, 11000},  // 23:59:55
        {"across year end", 1230767999500LL, 10, 10500},  // 23:59:59.500
        {"limit 0", 1204902309000LL, 0, 1000},
        {"negative limit gives up at the first poll", 1204902309000LL, -1, 50},
    };
    for (const LimitCase& c : cases) {
        // A new look-up, clock and pump for each case, so that waitedMs starts from 0.
        FakeLookup never;
        never.readsUntilFound = -1;
        CalendarClock wall;
        wall.epochMs = c.startEpochMs;
        AdvancingPump waits(wall);
        EXPECT_FALSE(
            skv::connect("http://nothing.invalid/x.gif", c.limit, {never, waits, wall, dialogs}))
            << c.name;
        EXPECT_EQ(waits.waitedMs, c.waitedMs) << c.name;
    }
}

TEST_F(ConnectTest, AClockSetBackDuringTheWaitEndsItOnTheTickCounter) {
    // Set back an hour (end of daylight saving time), or a day by hand: the
    // wall clock alone would poll for as long again.
    for (const long long backMs : {3600 * 1000LL, 86400 * 1000LL}) {
        lookup.readsUntilFound = -1;
        CalendarClock wall;
        wall.epochMs = 1204902309000LL;
        AdvancingPump waits(wall);
        bool setBack = false;
        // Runs after each wait, once the clock has moved on. The flag makes the step back happen
        // once; otherwise it would be repeated on each later wait.
        waits.onWait = [&] {
            if (!setBack && waits.waitedMs >= 3000) {
                wall.epochMs -= backMs;
                setBack = true;
            }
        };
        EXPECT_FALSE(
            skv::connect("http://nothing.invalid/x.gif", 10, {lookup, waits, wall, dialogs}));
        EXPECT_TRUE(setBack);
        // The step leaves the tick counter alone: it runs from 4000 to 15000, so the wait ends
        // after the same 11000 ms as with a steady clock.
        EXPECT_EQ(waits.waitedMs, 11000) << backMs;
    }
}

TEST_F(ConnectTest, EndsOnTheWallClockWhenTheTickCounterStandsStill) {
    lookup.readsUntilFound = -1;
    clock.epochMs = 1204902309000LL;
    // The ticks stay at 4000 and show no time passing, so here the wall clock alone must end the
    // wait.
    clock.ticksFrozen = true;
    EXPECT_FALSE(check("http://nothing.invalid/x.gif"));
    EXPECT_EQ(pump.waitedMs, 11000);
}

// Retry carries on after the failed write. The fake goes by its count of reads, so the second read
// returns the address.
TEST_F(ConnectTest, FailedWriteRetryGoesOnPolling) {
    lookup.writeFailures = {6};
    lookup.readsUntilFound = 1;
    dialogs.answers = {skv::kBoxRetry};
    EXPECT_TRUE(check("http://sat.example/day.gif"));
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown[0].text, "Overflow occurred in tabs, general, connect");
    EXPECT_EQ(dialogs.shown[0].title, "Application Error");
    EXPECT_EQ(dialogs.shown[0].buttons, skv::BoxButtons::RetryCancel);
}

TEST_F(ConnectTest, FailedWriteCancelAnswersFalse) {
    lookup.writeFailures = {26002};
    dialogs.answers = {skv::kBoxCancel};
    EXPECT_FALSE(check("http://sat.example/day.gif"));
    ASSERT_EQ(dialogs.shown.size(), 1U);
    // The standard text of the number, not the control's own.
    EXPECT_EQ(dialogs.shown[0].text,
              "Application-defined or object-defined error occurred in tabs, general, connect");
    // Cancel on the write ends the call before the first poll.
    EXPECT_EQ(lookup.reads, 0);
}

TEST_F(ConnectTest, FailedReadRetryWaitsAndReadsAgain) {
    lookup.readFailures = {5};
    lookup.readsUntilFound = 0;  // the second read finds it
    dialogs.answers = {skv::kBoxRetry};
    EXPECT_TRUE(check("http://sat.example/day.gif"));
    EXPECT_EQ(lookup.reads, 2);
    // Retry does not read again at once; one wait comes between the failed read and the next.
    EXPECT_EQ(pump.waits, 1);
    ASSERT_EQ(dialogs.shown.size(), 1U);
    EXPECT_EQ(dialogs.shown[0].text,
              "Invalid procedure call or argument occurred in tabs, general, connect");
}

TEST_F(ConnectTest, FailedReadCancelAnswersFalse) {
    lookup.readFailures = {5};
    // A second read would find the address, so the false answer shows that Cancel stopped the
    // polling.
    lookup.readsUntilFound = 0;
    dialogs.answers = {skv::kBoxCancel};
    EXPECT_FALSE(check("http://sat.example/day.gif"));
    EXPECT_EQ(lookup.reads, 1);
}

// Answering Retry must not extend the time. With limit 1 and a start on a whole second the call
// ends after 2000 ms, about 40 reads at 50 ms each, so the 400 queued failures and answers do not
// run out first.
TEST_F(ConnectTest, EveryReadFailingRetryEndsAtTheTimeLimit) {
    lookup.readFailures = std::deque<int>(400, 5);
    dialogs.answers = std::deque<int>(400, skv::kBoxRetry);
    EXPECT_FALSE(check("http://sat.example/day.gif", 1));
    EXPECT_EQ(pump.waitedMs, 2000);
}

}  // namespace
