/*
 * Checks that pause() lasts the requested time whether the wall clock is set back or the tick
 * counter stands still, and that checkdata() reports a missing file in the log without touching
 * the retrieval status. The pause tests run on a fake clock that the pump's waits move forward, so
 * two seconds pass without real waiting. The checkdata tests share a fixture with a temporary
 * application folder and read back the log file written there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calendar_clock.h"
#include "skv/core/message_log.h"
#include "skv/retrieval/checkdata.h"
#include "skv/retrieval/pause.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace {

using skvtest::AdvancingPump;
using skvtest::CalendarClock;

struct PauseCase {
    const char* name;
    long long startEpochMs;
};

TEST(Pause, WaitsTheRequestedTimeWithoutSpinningAndIdlesEveryPass) {
    const PauseCase cases[] = {
        {"afternoon", 1204902309000LL},        // 2008-03-07 15:05:09
        {"across midnight", 1204934399500LL},  // 2008-03-07 23:59:59.500
        {"across year end", 1230767999900LL},  // 2008-12-31 23:59:59.900
    };
    for (const PauseCase& c : cases) {
        CalendarClock clock;
        clock.epochMs = c.startEpochMs;
        AdvancingPump pump(clock);
        int idles = 0;
        skv::pause(2.0F, pump, clock, [&idles] { ++idles; });
        EXPECT_EQ(pump.waitedMs, 2000) << c.name;
        EXPECT_EQ(clock.epochMs - c.startEpochMs, 2000) << c.name;
        // No single wait may exceed 50 ms, so 2000 ms takes at least 40 waits and the program
        // keeps handling messages in between.
        EXPECT_LE(pump.maxWait, 50) << c.name;
        // A pass comes before the first wait and another after the last, hence one pass more than
        // there are waits.
        EXPECT_EQ(pump.processed, pump.waits + 1) << c.name;
        EXPECT_EQ(idles, pump.processed) << c.name;
    }
}

TEST(Pause, AClockSetBackDoesNotStretchTheWait) {
    CalendarClock clock;
    clock.epochMs = 1204902309000LL;
    AdvancingPump pump(clock);
    bool setBack = false;
    // The jump happens in one wait only. A pause measured by the wall clock alone would last an
    // hour and two seconds here.
    pump.onWait = [&] {
        if (!setBack) {
            clock.epochMs -= 3600 * 1000;  // end of daylight saving time
            setBack = true;
        }
    };
    skv::pause(2.0F, pump, clock, nullptr);
    EXPECT_EQ(pump.waitedMs, 2000);
}

// A pause measured by ticks alone would never end here. The start is 500 ms before midnight, so
// the wall clock also changes date during the wait.
TEST(Pause, EndsOnTheWallClockWhenTheTickCounterStandsStill) {
    CalendarClock clock;
    clock.epochMs = 1204934399500LL;
    clock.ticksFrozen = true;
    AdvancingPump pump(clock);
    skv::pause(2.0F, pump, clock, nullptr);
    EXPECT_EQ(pump.waitedMs, 2000);
}

TEST(Pause, ZeroOrNegativeSecondsMakeOnePass) {
    for (const float seconds : {0.0F, -1.0F}) {
        CalendarClock clock;
        AdvancingPump pump(clock);
        int idles = 0;
        skv::pause(seconds, pump, clock, [&idles] { ++idles; });
        EXPECT_EQ(pump.waits, 0);
        EXPECT_EQ(pump.processed, 1);
        EXPECT_EQ(idles, 1);
    }
}

class CheckData : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx.appPath = dir.str();
        std::filesystem::create_directory(dir.path() / "temp");
    }
    std::string logged() { return skvtest::readFile(dir.path() / "temp" / "message.dat"); }

    // The log is built from ctx and clock, so both must be declared before it. SetUp fills in
    // appPath after the log exists, so the log has to look the path up when it writes.
    skvtest::TempDir dir;
    skv::SkvContext ctx;
    skvtest::FakeClock clock;
    skv::MessageLog log{ctx, clock, {}};
};

TEST_F(CheckData, AnExistingFileIsReadQuietly) {
    // HTML under a .gif name shows that only the file's presence counts, not whether its content
    // fits the name.
    skvtest::writeFile(dir.path() / "temp.gif", "<html>not found</html>");
    ctx.retrieveStatus = skv::RetrieveStatus::ServerError;
    skv::checkdata((dir.path() / "temp.gif").string(), log);
    EXPECT_EQ(ctx.logMessage, "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "temp" / "message.dat"));
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "SERVERERROR");
}

TEST_F(CheckData, AMissingFileIsReportedToTheLogOnly) {
    // Both fields are set beforehand so that a write to either of them would show in the checks at
    // the end.
    ctx.retrieveStatus = skv::RetrieveStatus::ServerError;
    ctx.retrieveMessage = "Server File Not Found.";
    skv::checkdata((dir.path() / "none.gif").string(), log);
    EXPECT_EQ(ctx.logMessage,
              "KELEngine error: File not found occurred in httpfile1, general, checkdata");
    EXPECT_NE(logged().find("- KELEngine error: File not found occurred in httpfile1"),
              std::string::npos);
    EXPECT_EQ(skv::retrieveStatusWord(ctx.retrieveStatus), "SERVERERROR");
    EXPECT_EQ(ctx.retrieveMessage, "Server File Not Found.");
}

}  // namespace
