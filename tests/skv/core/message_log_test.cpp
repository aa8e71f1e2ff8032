#include "skv/core/message_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/captured_diagnostics.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using skvtest::FakeClock;
using skvtest::readFile;
using skvtest::TempDir;

struct LogFixture : ::testing::Test {
    TempDir dir;
    FakeClock clock;
    skv::SkvContext ctx;
    void SetUp() override {
        ctx.appPath = dir.str();
        fs::create_directory(dir.path() / "temp");
    }
};

TEST_F(LogFixture, EntryIsTwoLinesWithDateTimeAndKind) {
    skv::MessageLog log(ctx, clock, {});
    log.createqxmessage("0", "File retrieved from host.");
    EXPECT_EQ(readFile(dir.path() / "temp" / "message.dat"),
              "03/07/2008 03:05:09 PM- File retrieved from host.\r\n0\r\n");
}

struct ClockCase {
    skv::LocalDateTime at;
    skv::DateTimeSeparators seps;
    std::string firstLine;
};

class EntryFormat : public ::testing::TestWithParam<ClockCase> {};

TEST_P(EntryFormat, UsesTwelveHourClockAndLocaleSeparators) {
    FakeClock clock;
    clock.current = GetParam().at;
    skv::SkvContext ctx;
    skv::MessageLog log(ctx, clock, GetParam().seps);
    EXPECT_EQ(log.formatEntry("1", "x"), GetParam().firstLine + "\r\n1\r\n");
}

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << "\"" << c.firstLine << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryFormat,
    ::testing::Values(ClockCase{{2026, 12, 16, 0, 0, 0, 0}, {}, "12/16/2026 12:00:00 AM- x"},
                      ClockCase{{2026, 1, 2, 12, 0, 1, 0}, {}, "01/02/2026 12:00:01 PM- x"},
                      ClockCase{{2026, 1, 2, 11, 59, 59, 0}, {}, "01/02/2026 11:59:59 AM- x"},
                      ClockCase{{2026, 7, 4, 23, 7, 5, 0}, {}, "07/04/2026 11:07:05 PM- x"},
                      ClockCase{{2026, 7, 4, 13, 7, 5, 0}, {".", "."}, "07.04.2026 01.07.05 PM- x"},
                      ClockCase{
                          {999, 7, 4, 13, 7, 5, 0}, {"-", ":"}, "07-04-0999 01:07:05 PM- x"}));

TEST_F(LogFixture, KeepsOnlyTheLastEntry) {
    skv::MessageLog log(ctx, clock, {});
    log.createqxmessage("1", "Getconfig: first");
    clock.current.second = 10;
    log.createqxmessage("2", "Getconfig: second");
    EXPECT_EQ(readFile(dir.path() / "temp" / "message.dat"),
              "03/07/2008 03:05:10 PM- Getconfig: second\r\n2\r\n");
}

TEST_F(LogFixture, AnEntryIsAlwaysTwoLinesThatOnlyTheUserCanRead) {
    const fs::path file = dir.path() / "temp" / "message.dat";
    skvtest::writeFile(file, "an older log left readable by everyone\r\n0\r\n");
    fs::permissions(file, fs::perms(0644));
    skv::MessageLog log(ctx, clock, {});
    log.createqxmessage("1\n", "Getconfig: Server returned 599 Bad\rStuff\r\n0\x7f");
    EXPECT_EQ(readFile(file),
              "03/07/2008 03:05:09 PM- Getconfig: Server returned 599 Bad Stuff  0 "
              "\r\n1 \r\n");
#ifndef _WIN32  // on Windows the user's profile folder keeps others out
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
#endif
}

TEST_F(LogFixture, ReporterrorBuildsTheReportLogsKindThreeAndReturnsZero) {
    skv::MessageLog log(ctx, clock, {});
    EXPECT_EQ(log.reporterror("File not found", "HTTPFILE1", "general", "kelreaduserprefs"), 0);
    const std::string report =
        "KELEngine error: File not found occurred in HTTPFILE1, general, kelreaduserprefs";
    EXPECT_EQ(ctx.logMessage, report);
    EXPECT_EQ(readFile(dir.path() / "temp" / "message.dat"),
              "03/07/2008 03:05:09 PM- " + report + "\r\n3\r\n");
}

TEST_F(LogFixture, UnwritableLogIsReportedOnceAndNeverLoops) {
    fs::remove(dir.path() / "temp");  // the temp subfolder is missing
    skv::MessageLog log(ctx, clock, {});
    const skvtest::CapturedDiagnostics diagnostics;
    log.createqxmessage("0", "File retrieved from host.");
    const std::string err = diagnostics.text();
    EXPECT_EQ(ctx.logMessage,
              "KELEngine error: Path not found occurred in kelftp2, general, createqxmessage");
    EXPECT_NE(err.find("cannot write the message log"), std::string::npos) << err;
    EXPECT_EQ(err.find("cannot write", err.find("cannot write") + 1), std::string::npos)
        << "reported more than once: " << err;
    EXPECT_FALSE(fs::exists(dir.path() / "temp"));

    // The next entry, once the folder exists again, is written normally.
    fs::create_directory(dir.path() / "temp");
    log.createqxmessage("0", "File retrieved from host.");
    EXPECT_EQ(readFile(dir.path() / "temp" / "message.dat"),
              "03/07/2008 03:05:09 PM- File retrieved from host.\r\n0\r\n");
}

}  // namespace
