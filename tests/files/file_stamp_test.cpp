#include "files/file_stamp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using skvtest::TempDir;
using skvtest::writeFile;

// Sets the file's modification time, so that changes within one clock tick
// are not what the test depends on.
void setModified(const fs::path& p, long seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

TEST(FileStamp, StaysWhileTheFileStaysAndChangesWithIt) {
    TempDir dir;
    const auto p = dir.path() / "places.mdb";
    writeFile(p, "first");
    setModified(p, 1'000'000);
    const auto first = files::fileStamp(p);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size, 5U);
    EXPECT_EQ(first->modifiedSeconds, 1'000'000);
    EXPECT_EQ(files::fileStamp(p), first) << "read twice, unchanged";

    writeFile(p, "other");  // same size
    setModified(p, 1'000'001);
    EXPECT_NE(files::fileStamp(p), first) << "a new modification time";

    writeFile(p, "longer content");
    setModified(p, 1'000'000);
    EXPECT_NE(files::fileStamp(p), first) << "a new size";

    // Another file with the same size and time put in its place.
    const auto other = dir.path() / "copy";
    writeFile(other, "first");
    setModified(other, 1'000'000);
    const auto before = files::fileStamp(other);
    writeFile(p, "first");
    setModified(p, 1'000'000);
    fs::rename(p, dir.path() / "kept");  // keeps the old file's number in use
    fs::rename(other, p);
    const auto replaced = files::fileStamp(p);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced, before);
    EXPECT_NE(replaced, files::fileStamp(dir.path() / "kept")) << "another file, same size, time";
}

TEST(FileStamp, AMissingFileHasNone) {
    TempDir dir;
    EXPECT_EQ(files::fileStamp(dir.path() / "absent"), std::nullopt);
}

}  // namespace
