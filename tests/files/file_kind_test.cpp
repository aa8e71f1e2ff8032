/*
 * Checks how a path is classed as regular, folder, other or missing. Absence is an ordinary answer
 * with no error set; only when the system refuses to look does the result stay empty and the error
 * code give the reason, which fileErrorNumber maps to a runtime error number.
 */
#include "files/file_kind.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "files/file_error.h"
#include "runtime/runtime_error.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using skvtest::TempDir;

TEST(FileKind, NamesWhatIsAtAPath) {
    TempDir dir;
    skvtest::writeFile(dir.path() / "plain", "x");
    fs::create_directory(dir.path() / "folder");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    // The target is relative to the link's own folder. Links are followed, so a link takes the
    // kind of its target and a dangling one is Missing.
    fs::create_symlink("plain", dir.path() / "link");
    fs::create_symlink("absent", dir.path() / "dangling");
    struct Case {
        const char* name;
        files::FileKind kind;
    };
    for (const Case& c : {
             Case{"plain", files::FileKind::Regular},
             Case{"folder", files::FileKind::Folder},
             Case{"fifo", files::FileKind::Other},
             Case{"link", files::FileKind::Regular},
             Case{"dangling", files::FileKind::Missing},
             Case{"absent", files::FileKind::Missing},
             Case{"plain/below", files::FileKind::Missing},
         }) {
        std::error_code error;
        EXPECT_EQ(files::fileKind(dir.path() / c.name, error), c.kind) << c.name;
        EXPECT_FALSE(error) << c.name;
    }
}

TEST(FileKind, AFolderItsUserCannotSearchLeavesTheKindUnknown) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root searches every folder";
    TempDir dir;
    fs::create_directory(dir.path() / "closed");
    skvtest::writeFile(dir.path() / "closed" / "f", "x");
    // Without search permission on the folder, nothing can be learned about the file inside, not
    // even whether it exists.
    fs::permissions(dir.path() / "closed", fs::perms::none);
    std::error_code error;
    EXPECT_EQ(files::fileKind(dir.path() / "closed" / "f", error), std::nullopt);
    EXPECT_EQ(error, std::errc::permission_denied);
    EXPECT_EQ(files::fileErrorNumber(error), rt::kPermissionDenied);
    // Restores access so that the folder can be emptied and removed again.
    fs::permissions(dir.path() / "closed", fs::perms::owner_all);
}

}  // namespace
