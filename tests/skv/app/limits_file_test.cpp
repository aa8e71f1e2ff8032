/*
 * Checks how the program's limits are read, from the text of single lines up to files on disk. A
 * table of texts goes through parseLimits, which returns the limits and adds a complaint for each
 * line it cannot use. The file tests call readLimitsFile on a path in a temporary folder and
 * compare both the limits and what was written to the diagnostics, so the capture has to exist
 * before the reading starts. Throughout, unusable input costs only a complaint: the setting
 * concerned, or all of them if the file itself is unusable, keeps its default.
 */
#include "skv/app/limits_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "support/captured_diagnostics.h"
#include "support/temp_dir.h"

namespace {

// The three numbers are the limits expected after parsing, so a setting that the text leaves out
// or gets wrong is listed with its default: 150 megapixels, 300 seconds, 100 MiB. The number of
// complaints tells a default kept because of a bad line from one that was never touched.
struct LimitsCase {
    std::string name;
    std::string text;
    std::uint64_t megapixels;
    std::uint64_t seconds;
    std::uint64_t mib;
    std::size_t complaints;
};

void PrintTo(const LimitsCase& c, std::ostream* os) {
    *os << c.name;
}

class LimitsText : public ::testing::TestWithParam<LimitsCase> {};

TEST_P(LimitsText, SetsTheLimitOrKeepsTheDefaultWithAComplaint) {
    std::vector<std::string> complaints;
    const skv::ProgramLimits limits = skv::parseLimits(GetParam().text, complaints);
    EXPECT_EQ(limits.maxPictureMegapixels, GetParam().megapixels);
    EXPECT_EQ(limits.maxTransferSeconds, GetParam().seconds);
    EXPECT_EQ(limits.maxDownloadMib, GetParam().mib);
    EXPECT_EQ(complaints.size(), GetParam().complaints);
}

// The accepted ranges start at 1 and end at 1000, 3600 and 16384. A value outside them is dropped
// for the default, not moved to the nearest bound: 1001 megapixels gives 150. The whole value must
// be a number, so "40 MP", "12MB" and "1.5" are refused, and 99999999999999999999 does not fit in
// 64 bits. A bad line does not stop the reading: after the unknown max_pixels the next line still
// sets 60.
INSTANTIATE_TEST_SUITE_P(
    Table, LimitsText,
    ::testing::Values(
        LimitsCase{"Empty", "", 150, 300, 100, 0},
        LimitsCase{"CommentsAndBlankLines", "# limits\n\n   \n", 150, 300, 100, 0},
        LimitsCase{"Set", "max_picture_megapixels = 40\n", 40, 300, 100, 0},
        LimitsCase{"SetWithCrLfAndNoSpaces", "max_picture_megapixels=250\r\n", 250, 300, 100, 0},
        LimitsCase{"Zero", "max_picture_megapixels = 0\n", 150, 300, 100, 1},
        LimitsCase{"AboveTheHighest", "max_picture_megapixels = 1001\n", 150, 300, 100, 1},
        LimitsCase{"NotANumber", "max_picture_megapixels = lots\n", 150, 300, 100, 1},
        LimitsCase{"TrailingText", "max_picture_megapixels = 40 MP\n", 150, 300, 100, 1},
        LimitsCase{"UnknownName", "max_pixels = 40\nmax_picture_megapixels = 60\n", 60, 300, 100,
                   1},
        LimitsCase{"NoEquals", "max_picture_megapixels 40\n", 150, 300, 100, 1},
        LimitsCase{"AllThree",
                   "max_picture_megapixels = 120\nmax_transfer_seconds = 5\n"
                   "max_download_mib = 2048\n",
                   120, 5, 2048, 0},
        LimitsCase{"TransferAndDownloadAtTheirHighest",
                   "max_transfer_seconds = 3600\nmax_download_mib = 16384\n", 150, 3600, 16384, 0},
        LimitsCase{"EmptyValues", "max_transfer_seconds =\nmax_download_mib = \n", 150, 300, 100,
                   2},
        LimitsCase{"ZeroTransferAndDownload", "max_transfer_seconds = 0\nmax_download_mib = 0\n",
                   150, 300, 100, 2},
        LimitsCase{"NegativeSecondsAndAUnitAfterTheSize",
                   "max_transfer_seconds = -3\nmax_download_mib = 12MB\n", 150, 300, 100, 2},
        LimitsCase{"TooLargeForTheNumberType",
                   "max_transfer_seconds = 99999999999999999999\n"
                   "max_download_mib = 99999999999999999999\n",
                   150, 300, 100, 2},
        LimitsCase{"AboveTheHighestTransferAndDownload",
                   "max_transfer_seconds = 3601\nmax_download_mib = 16385\n", 150, 300, 100, 2},
        LimitsCase{"OneBadValueKeepsTheOthers",
                   "max_transfer_seconds = 10\nmax_download_mib = 1.5\nmax_picture_megapixels = "
                   "20\n",
                   20, 10, 100, 1}),
    [](const auto& info) { return info.param.name; });

TEST(LimitsFile, ComplaintsQuoteTheFileAsPlainText) {
    std::vector<std::string> complaints;
    // The name is trimmed before its control bytes are turned into spaces. The DEL at its end is
    // not white space, so it survives the trimming and shows up as the space before the closing
    // quote.
    skv::parseLimits("max_download_mib = 1\x1b[2J0\nmax_\x01x\x7f = 5\n", complaints);
    const std::vector<std::string> expected = {
        "line 1: max_download_mib must be a whole number from 1 to 16384, not \"1 [2J0\"",
        "line 2: unknown setting \"max_ x \""};
    EXPECT_EQ(complaints, expected);
}

TEST(LimitsFile, PathFollowsTheConfigurationFolder) {
    // The first argument is the configuration folder and is used directly; the home folder serves
    // only when it is missing, and then .config is put in between.
    EXPECT_EQ(skv::limitsFilePath("/c", "/h"), "/c/skyvane/limits.conf");
    EXPECT_EQ(skv::limitsFilePath(nullptr, "/h"), "/h/.config/skyvane/limits.conf");
    // A relative configuration folder is not used, and without a home folder there is nothing to
    // fall back on. The empty result stands for having no limits file.
    EXPECT_EQ(skv::limitsFilePath("relative", nullptr), "");
}

TEST(LimitsFile, MissingFileGivesTheDefaultAndABadValueIsExplained) {
    skvtest::TempDir dir;
    const std::string path = (dir.path() / "limits.conf").string();
    // The file has not been written yet, so this reading meets a missing file.
    EXPECT_EQ(skv::readLimitsFile(path).maxPictureMegapixels, skv::kDefaultMaxPictureMegapixels);
    // The good value stands between two bad ones, which shows that each line is judged by itself
    // and that complaints carry the right line number.
    skvtest::writeFile(path,
                       "max_picture_megapixels = -5\nmax_download_mib = 64\n"
                       "max_transfer_seconds = soon\n");
    const skvtest::CapturedDiagnostics diagnostics;
    const skv::ProgramLimits limits = skv::readLimitsFile(path);
    const std::string err = diagnostics.text();
    EXPECT_EQ(limits.maxPictureMegapixels, skv::kDefaultMaxPictureMegapixels);
    EXPECT_EQ(limits.maxTransferSeconds, skv::kDefaultMaxTransferSeconds);
    // maxDownloadBytes() turns MiB into bytes: 64 becomes 67108864.
    EXPECT_EQ(limits.maxDownloadBytes(), 64u * 1024 * 1024);
    EXPECT_NE(err.find("line 1"), std::string::npos) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_NE(err.find("line 3: max_transfer_seconds must be a whole number from 1 to 3600, not "
                       "\"soon\"; using the default"),
              std::string::npos)
        << err;
}

// Something other than a small regular file where the limits file belongs:
// start-up goes on with the defaults and says why on stderr.
struct UnusableLimitsFile {
    std::string name;
    std::function<void(const std::string& path)> make;
    std::string sentence;
};

void PrintTo(const UnusableLimitsFile& c, std::ostream* os) {
    *os << c.name;
}

class UnusableLimits : public ::testing::TestWithParam<UnusableLimitsFile> {};

TEST_P(UnusableLimits, GivesTheDefaultsWithASentenceWithoutWaiting) {
    skvtest::TempDir dir;
    const std::string path = (dir.path() / "limits.conf").string();
    GetParam().make(path);
    const skvtest::CapturedDiagnostics diagnostics;
    // Opening a named pipe for reading can wait until a writer appears. The reading runs on its
    // own thread so that such a wait shows up as a timeout here instead of stopping the whole test
    // program.
    auto reading = std::async(std::launch::async, [&] { return skv::readLimitsFile(path); });
    // The future of std::async waits for its thread when it is destroyed, so giving up after the
    // timeout is not enough; the blocked reader has to be released as well. O_NONBLOCK keeps this
    // open from blocking in turn if no reader is there.
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
#ifndef _WIN32
        // Blocked in open: a writer lets it go so the test can end.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
#endif
        // ADD_FAILURE records the failure without leaving the test, so the thread is still
        // collected below.
        ADD_FAILURE() << "reading the limits file blocked";
    }
    // get() also waits for the reading to finish, so the diagnostics are complete when they are
    // taken on the next line.
    const skv::ProgramLimits limits = reading.get();
    const std::string err = diagnostics.text();
    EXPECT_EQ(limits.maxPictureMegapixels, skv::kDefaultMaxPictureMegapixels);
    EXPECT_EQ(limits.maxTransferSeconds, skv::kDefaultMaxTransferSeconds);
    EXPECT_EQ(limits.maxDownloadMib, skv::kDefaultMaxDownloadMib);
    EXPECT_NE(err.find("skv: " + path + GetParam().sentence + "; using the default limits"),
              std::string::npos)
        << err;
}

// Each row gives its path something that can be opened or found but is not a limits file. The
// assertion in the pipe row is allowed because its lambda returns nothing; a failure there leaves
// only the lambda, not the test.
const UnusableLimitsFile kUnusableLimitsFiles[] = {
#ifndef _WIN32  // no named pipes in a Windows file system
    UnusableLimitsFile{"Fifo",
                       [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                       " is not a regular file"},
#endif
    UnusableLimitsFile{"Folder", [](const std::string& p) { std::filesystem::create_directory(p); },
                       " is not a regular file"},
    UnusableLimitsFile{"Oversized",
                       [](const std::string& p) {
                           // The file starts with a valid setting of 12 and comes to 71703 bytes,
                           // above the limit of 65536. The test still expects the default download
                           // size, so a file that is too large is refused as a whole and not read
                           // up to the limit.
                           skvtest::writeFile(
                               p, "max_download_mib = 12\n" + std::string(70 * 1024, '#') + "\n");
                       },
                       " is larger than 64 KiB, which no limits file is"}};

INSTANTIATE_TEST_SUITE_P(LimitsFile, UnusableLimits, ::testing::ValuesIn(kUnusableLimitsFiles),
                         [](const auto& info) { return info.param.name; });

}  // namespace
