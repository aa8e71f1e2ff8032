/*
 * Checks the process's folders against the real file system: the temporary path, the test for
 * writable folders and the change of current folder. Paths go in and out as UTF-8, so folders with
 * a non-ASCII letter are used to test the conversion.
 */
#include "skv/platform/windows/windows_process_folders.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "skv/platform/windows/wide_text.h"
#include "support/temp_dir.h"

namespace {

TEST(WindowsProcessFolders, TempPathIsAWritableFolderEndingInASeparator) {
    skv::WindowsProcessFolders folders;
    const std::string temp = folders.systemTempPath();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '\\') << temp;
    EXPECT_TRUE(folders.isWritableFolder(temp)) << temp;
}

// Covers a folder, a plain file and a path that does not exist; only the first may count as
// writable.
TEST(WindowsProcessFolders, OnlyExistingFoldersThatTakeFilesAreWritable) {
    skvtest::TempDir dir;
    const std::filesystem::path folder = dir.path() / L"zoë";
    std::filesystem::create_directory(folder);
    const std::filesystem::path file = dir.path() / "file.txt";
    std::ofstream(file) << "x";

    skv::WindowsProcessFolders folders;
    EXPECT_TRUE(folders.isWritableFolder(skv::utf8FromPath(folder)));
    EXPECT_FALSE(folders.isWritableFolder(skv::utf8FromPath(file)));
    EXPECT_FALSE(folders.isWritableFolder(skv::utf8FromPath(dir.path() / "missing")));
    // The probe leaves nothing behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// The current folder belongs to the whole process, so the old one is noted first and restored at
// the end. The checks are EXPECTs, which let a failing test still reach that last step.
TEST(WindowsProcessFolders, CurrentFolderChangesOrSaysWhyNot) {
    skvtest::TempDir dir;
    const std::filesystem::path folder = dir.path() / L"zoë";
    std::filesystem::create_directory(folder);
    const std::filesystem::path before = std::filesystem::current_path();

    skv::WindowsProcessFolders folders;
    const rt::Outcome entered = folders.setCurrentFolder(skv::utf8FromPath(folder));
    EXPECT_TRUE(entered.ok()) << entered.why();
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder));
    const rt::Outcome missing = folders.setCurrentFolder(skv::utf8FromPath(dir.path() / "missing"));
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.why().empty());
    // Has to happen before dir is destroyed, because Windows does not remove a folder that is a
    // process's current one.
    std::filesystem::current_path(before);
}

}  // namespace
