#include "files/positional_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/file_error.h"
#include "support/temp_dir.h"

namespace {

using skvtest::readFile;
using skvtest::TempDir;
using skvtest::writeFile;

TEST(PositionalFile, WritesAndReadsAtOffsets) {
    TempDir dir;
    const auto p = dir.path() / "pages";
    writeFile(p, std::string(8, '.'));
    files::PositionalFile file;
    std::error_code error;
    ASSERT_TRUE(file.open(p, files::FileAccess::ReadWrite, error)) << error.message();
    ASSERT_TRUE(file.writeAt(2, "ab", 2, error));
    ASSERT_TRUE(file.writeAt(10, "z", 1, error)) << "beyond the end grows the file";
    ASSERT_TRUE(file.flushToDisk(error));
    EXPECT_EQ(file.size(error), 11U);
    EXPECT_TRUE(file.isRegularFile(error));

    char buffer[4] = {};
    EXPECT_EQ(file.readAt(1, buffer, 3, error), files::ReadAtResult::Complete);
    EXPECT_EQ(std::string(buffer, 3), ".ab");
    EXPECT_EQ(file.readAt(9, buffer, 4, error), files::ReadAtResult::EndOfFile);
    EXPECT_EQ(file.readSomeAt(9, buffer, 4, error), 2U);
    EXPECT_EQ(file.readSomeAt(11, buffer, 4, error), 0U);
    file.close();
    EXPECT_EQ(readFile(p), std::string("..ab....") + std::string(2, '\0') + "z");
}

TEST(PositionalFile, OpensOnlyWhatItMay) {
    TempDir dir;
    files::PositionalFile file;
    std::error_code error;
    EXPECT_FALSE(file.open(dir.path() / "absent", files::FileAccess::ReadOnly, error));
    EXPECT_TRUE(files::isMissing(error));

    writeFile(dir.path() / "there", "x");
    error.clear();
    EXPECT_FALSE(file.createNew(dir.path() / "there", error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(readFile(dir.path() / "there"), "x");

    ASSERT_TRUE(file.createNew(dir.path() / "new", error));
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(
        std::filesystem::status(dir.path() / "new").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    ASSERT_TRUE(file.open(dir.path() / "there", files::FileAccess::ReadOnly, error));
    EXPECT_FALSE(file.writeAt(0, "y", 1, error)) << "opened read only";
    EXPECT_EQ(readFile(dir.path() / "there"), "x");
}

TEST(PositionalFile, AWriteLockKeepsOutAnotherProgram) {
    TempDir dir;
    const auto p = dir.path() / "db.mdb";
    writeFile(p, "data");
    files::PositionalFile file;
    std::error_code error;
    ASSERT_TRUE(file.open(p, files::FileAccess::ReadWrite, error));
    ASSERT_TRUE(file.tryLockExclusively(error)) << error.message();

    // Another process (a lock is held per process) tries the same lock.
    auto otherProcessLocks = [&p] {
        const pid_t child = ::fork();
        if (child == 0) {
            files::PositionalFile other;
            std::error_code e;
            const bool locked =
                other.open(p, files::FileAccess::ReadWrite, e) && other.tryLockExclusively(e);
            ::_exit(locked ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_FALSE(otherProcessLocks());
    file.close();
    EXPECT_TRUE(otherProcessLocks()) << "the lock ends with the file";
}

}  // namespace
