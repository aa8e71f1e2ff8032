/*
 * Checks that a file is replaced as a whole or not at all. The first two tests look at the content
 * and the mode after a success, the first also at what else is in the folder. The last one
 * provokes two failures and expects a runtime error with a matching number, and the old content
 * still in place.
 */
#include "files/atomic_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "runtime/runtime_error.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using skvtest::readFile;
using skvtest::TempDir;
using skvtest::writeFile;

TEST(AtomicFile, ReplacesTheWholeContentAndSetsTheMode) {
    TempDir dir;
    const auto p = dir.path() / "skvurl.dat";
    // Longer than the new text, so writing over it without truncating would leave a tail.
    writeFile(p, "old content that is longer than the new one");
    files::replaceFileAtomically(p, "new", files::FilePermission::PrivateToUser);
    EXPECT_EQ(readFile(p), "new");
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600U);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no sibling file is left behind";
}

TEST(AtomicFile, AFileReadableByOthersGetsMode0644) {
    TempDir dir;
    const auto p = dir.path() / "skyvane.desktop";
    files::replaceFileAtomically(p, "entry", files::FilePermission::ReadableByOthers);
    EXPECT_EQ(readFile(p), "entry");
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644U);
}

TEST(AtomicFile, FailureLeavesTheOldFileIntactAndRaisesAFileError) {
    if (geteuid() == 0) {
        // root ignores folder permissions; the missing-folder case below still runs.
    } else {
        TempDir dir;
        const auto p = dir.path() / "skvurl.dat";
        writeFile(p, "old");
        // The folder can be read and entered but not written, so no new file can be created in it
        // or renamed into place, although the old file itself is writable.
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        try {
            files::replaceFileAtomically(p, "new", files::FilePermission::ReadableByOthers);
            FAIL() << "no error raised";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), rt::kPermissionDenied);
        }
        EXPECT_EQ(readFile(p), "old");
    }
    TempDir dir;
    try {
        files::replaceFileAtomically(dir.path() / "missing" / "f", "x",
                                     files::FilePermission::ReadableByOthers);
        FAIL() << "no error raised";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), rt::kPathNotFound);
        EXPECT_EQ(e.description(), "Path not found");
    }
}

}  // namespace
