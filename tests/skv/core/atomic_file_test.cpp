#include "skv/core/atomic_file.h"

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
    writeFile(p, "old content that is longer than the new one");
    skv::replaceFileAtomically(p.string(), "new", 0600);
    EXPECT_EQ(readFile(p), "new");
    struct stat st {};
    ASSERT_EQ(stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no sibling file is left behind";
}

TEST(AtomicFile, FailureLeavesTheOldFileIntactAndRaisesAFileError) {
    if (geteuid() == 0) {
        // root ignores folder permissions; the missing-folder case below still runs.
    } else {
        TempDir dir;
        const auto p = dir.path() / "skvurl.dat";
        writeFile(p, "old");
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
        try {
            skv::replaceFileAtomically(p.string(), "new");
            FAIL() << "no error raised";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), rt::kPermissionDenied);
        }
        EXPECT_EQ(readFile(p), "old");
    }
    TempDir dir;
    try {
        skv::replaceFileAtomically((dir.path() / "missing" / "f").string(), "x");
        FAIL() << "no error raised";
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), rt::kPathNotFound);
        EXPECT_EQ(e.description(), "Path not found");
    }
}

}  // namespace
