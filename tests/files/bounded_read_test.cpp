/*
 * Checks reading a file up to a byte limit, through two functions that share a result type of
 * status, bytes and error. readRegularFileAtMost turns away whatever is not a regular file, while
 * readFileAtMost tries to read it anyway. The tests cover the limit, the kinds of path and a file
 * that may not be opened.
 */
#include "files/bounded_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

using skvtest::TempDir;
using skvtest::writeFile;

TEST(BoundedRead, ReadsAWholeFileUpToTheLimit) {
    TempDir dir;
    const auto p = dir.path() / "limits.conf";
    writeFile(p, "0123456789");
    struct Case {
        std::size_t limit;
        const char* expected;
    };
    // The limit 10 is exactly the file's size. With 4 the content is cut to "0123" and the status
    // is still Read, so the status alone does not tell a caller that bytes were left out.
    for (const Case& c : {Case{64, "0123456789"}, Case{10, "0123456789"}, Case{4, "0123"}}) {
        for (auto read : {files::readRegularFileAtMost, files::readFileAtMost}) {
            const files::BoundedRead got = read(p, c.limit);
            EXPECT_EQ(got.status, files::ReadStatus::Read) << "limit " << c.limit;
            EXPECT_EQ(got.bytes, c.expected) << "limit " << c.limit;
        }
    }
}

TEST(BoundedRead, TellsAMissingFileFromOneThatIsNoFile) {
    TempDir dir;
    writeFile(dir.path() / "plain", "x");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "folder");

    EXPECT_EQ(files::readRegularFileAtMost(dir.path() / "absent", 8).status,
              files::ReadStatus::Missing);
    // The system reports this differently from an absent name, yet both count as Missing.
    EXPECT_EQ(files::readRegularFileAtMost(dir.path() / "plain" / "below", 8).status,
              files::ReadStatus::Missing)
        << "a file on the way where a folder should be";
    // Neither a FIFO without a writer nor a folder holds the reader.
    EXPECT_EQ(files::readRegularFileAtMost(dir.path() / "fifo", 8).status,
              files::ReadStatus::NotRegular);
    EXPECT_EQ(files::readRegularFileAtMost(dir.path() / "folder", 8).status,
              files::ReadStatus::NotRegular);

    // A folder can be opened for reading, and only the read itself fails, hence ReadFailed and not
    // OpenFailed.
    const files::BoundedRead folder = files::readFileAtMost(dir.path() / "folder", 8);
    EXPECT_EQ(folder.status, files::ReadStatus::ReadFailed);
    EXPECT_EQ(folder.error, std::errc::is_a_directory);
    // With no writer an ordinary open of a FIFO would wait; here it must return at once with an
    // empty, successful read.
    const files::BoundedRead fifo = files::readFileAtMost(dir.path() / "fifo", 8);
    EXPECT_EQ(fifo.status, files::ReadStatus::Read);
    EXPECT_EQ(fifo.bytes, "");
}

TEST(BoundedRead, AFileItsUserCannotOpenFailsWithTheReason) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempDir dir;
    const auto p = dir.path() / "secret";
    writeFile(p, "x");
    std::filesystem::permissions(p, std::filesystem::perms::none);
    const files::BoundedRead got = files::readRegularFileAtMost(p, 8);
    EXPECT_EQ(got.status, files::ReadStatus::OpenFailed);
    EXPECT_EQ(got.error, std::errc::permission_denied);
}

}  // namespace
