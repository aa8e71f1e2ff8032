// The application folder rule on Windows: a program folder the user can
// write is used as it is; otherwise %LOCALAPPDATA%\Skyvane, filled from the
// program folder without ever overwriting what the user changed; a user
// folder that is a link or cannot be made is refused with a sentence naming
// it. Folders here have blanks and non-ASCII characters in their names.

#include "skv/platform/windows/windows_app_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "skv/platform/windows/wide_text.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Ends each problem with a newline, so one find() can search them all and a failing check prints
// them one to a line. No problems gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// Finds out by making a folder link and reading its attributes back, because Windows may refuse
// links for lack of a privilege or file system support. The folder passed in must already exist,
// since create_directory makes only the last level.
bool canMakeLinks(const fs::path& where) {
    std::error_code ec;
    fs::create_directory(where / L"link target", ec);
    fs::create_directory_symlink(where / L"link target", where / L"link probe", ec);
    // Worked out before the clean-up below, which reuses ec and would replace the result of making
    // the link.
    const bool made = !ec && (::GetFileAttributesW((where / L"link probe").c_str()) &
                              FILE_ATTRIBUTE_REPARSE_POINT);
    // remove() deletes the link itself and not the folder it points to, so the target needs its
    // own call.
    fs::remove(where / L"link probe", ec);
    fs::remove(where / L"link target", ec);
    return made;
}

// Gives each test its own temporary root with an installed program folder in it. The local data
// folder and the user folder are only paths at first; they come into being when a test or the code
// under test makes them.
struct WindowsAppFolderFixture : ::testing::Test {
    skvtest::TempDir root;
    bool programWritable = false;
    fs::path program() const { return root.path() / L"Program Files \u00e9t\u00e9" / L"Skyvane"; }
    fs::path localAppData() const { return root.path() / L"Local \u2601 Data"; }
    fs::path user() const { return localAppData() / L"Skyvane"; }

    // Each file gets different content, so a copy taken from the wrong source shows up. The
    // program file is there to prove that the copying is selective.
    void SetUp() override {
        fs::create_directories(program() / L"database" / L"user");
        skvtest::writeFile(program() / L"goodcloud.ico", "good");
        skvtest::writeFile(program() / L"badcloud.ico", "bad");
        skvtest::writeFile(program() / L"database" / L"places.mdb", "places v1");
        skvtest::writeFile(program() / L"database" / L"user" / L"userdb.mdb", "userdb v1");
        skvtest::writeFile(program() / L"skv.exe", "program");
    }
    // The program folder as a user who cannot write it sees it.
    skv::AppFolderReport choose() {
        // The write check is replaced by the flag because the test process can really write to its
        // temporary folder. The flag is read when the check is called, so a test must set it
        // before choose().
        return skv::chooseWindowsAppPath(program(), localAppData(),
                                         [this](const fs::path&) { return programWritable; });
    }
    // A later installation: the file gets new content and a later time.
    void updateInstalled(const fs::path& rel, const std::string& bytes) {
        // The time is set after the write, since writing would stamp the file with the present
        // again. One hour ahead leaves no doubt that the installed file is newer than a copy made
        // moments ago.
        skvtest::writeFile(program() / rel, bytes);
        fs::last_write_time(program() / rel,
                            fs::file_time_type::clock::now() + std::chrono::hours(1));
    }
};

TEST_F(WindowsAppFolderFixture, WritableProgramFolderIsTheApplicationFolder) {
    programWritable = true;
    const skv::AppFolderReport got = choose();
    EXPECT_EQ(got.appPath, skv::utf8FromPath(program()));
    EXPECT_FALSE(got.perUser);
    EXPECT_TRUE(got.problems.empty()) << joined(got.problems);
    EXPECT_FALSE(fs::exists(user())) << "a user folder was made although none is needed";
}

TEST_F(WindowsAppFolderFixture, ProgramFolderTheUserCannotWriteFillsTheirOwnFolder) {
    const skv::AppFolderReport got = choose();
    ASSERT_TRUE(got.problems.empty()) << joined(got.problems);
    EXPECT_EQ(got.appPath, skv::utf8FromPath(user()));
    EXPECT_TRUE(got.perUser);
    EXPECT_TRUE(fs::is_directory(user() / L"temp"));
    EXPECT_EQ(skvtest::readFile(user() / L"goodcloud.ico"), "good");
    EXPECT_EQ(skvtest::readFile(user() / L"badcloud.ico"), "bad");
    EXPECT_EQ(skvtest::readFile(user() / L"database" / L"places.mdb"), "places v1");
    EXPECT_EQ(skvtest::readFile(user() / L"database" / L"user" / L"userdb.mdb"), "userdb v1");
    EXPECT_FALSE(fs::exists(user() / L"skv.exe")) << "programs stay in the program folder";
    // Looks at the names directly in the database folder, not in its subfolder: none containing
    // ".copy-" may be left once the filling is done.
    for (const auto& e : fs::directory_iterator(user() / L"database")) {
        EXPECT_EQ(e.path().filename().wstring().find(L".copy-"), std::wstring::npos) << e.path();
    }
}

// The first choose() fills the user folder, then both sides change, and the second choose() has to
// decide file by file. places.mdb changed on both sides and stays the user's, userdb.mdb changed
// only in the program folder and is replaced, zip.mdb is new and arrives, and the deleted icon is
// restored.
TEST_F(WindowsAppFolderFixture, UserChangesAreKeptAndUnchangedCopiesFollowNewData) {
    ASSERT_TRUE(choose().problems.empty());
    // File times come from a clock that may advance in steps of about 16 ms. The pause gives the
    // user's edit a later time than the copy made just before.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    skvtest::writeFile(user() / L"database" / L"places.mdb", "places corrected by the user");
    fs::remove(user() / L"badcloud.ico");
    updateInstalled(L"database/places.mdb", "places v2");
    updateInstalled(L"database/user/userdb.mdb", "userdb v2");
    skvtest::writeFile(program() / L"database" / L"zip.mdb", "zip v1");

    const skv::AppFolderReport got = choose();
    ASSERT_TRUE(got.problems.empty()) << joined(got.problems);
    EXPECT_EQ(skvtest::readFile(user() / L"database" / L"places.mdb"),
              "places corrected by the user")
        << "a newer installation overwrote the user's own copy";
    EXPECT_EQ(skvtest::readFile(user() / L"database" / L"user" / L"userdb.mdb"), "userdb v2")
        << "an unchanged copy did not follow the newer installation";
    EXPECT_EQ(skvtest::readFile(user() / L"database" / L"zip.mdb"), "zip v1");
    EXPECT_EQ(skvtest::readFile(user() / L"badcloud.ico"), "bad") << "a missing file came back";
}

// Here the user folder is populated before the first choose(), so there is no earlier copy to
// compare with. The installed places.mdb is an hour newer and still must not win, and a folder
// sitting where zip.mdb would go must not be reported as a problem.
TEST_F(WindowsAppFolderFixture, FileOrFolderTheUserPutThereFirstIsKept) {
    fs::create_directories(user() / L"database" / L"zip.mdb");
    skvtest::writeFile(user() / L"database" / L"places.mdb", "brought along by the user");
    updateInstalled(L"database/places.mdb", "places v2");
    skvtest::writeFile(program() / L"database" / L"zip.mdb", "zip v1");
    ASSERT_TRUE(choose().problems.empty());
    EXPECT_EQ(skvtest::readFile(user() / L"database" / L"places.mdb"), "brought along by the user");
    EXPECT_TRUE(fs::is_directory(user() / L"database" / L"zip.mdb"));
}

TEST_F(WindowsAppFolderFixture, LinksInTheProgramFolderAreNotCopied) {
    if (!canMakeLinks(root.path()))
        GTEST_SKIP() << "this system makes no symbolic links here";
    // The link targets really exist. exists() follows links, so the checks below would notice a
    // link copied as a link as well as a copy of its content.
    fs::create_directories(root.path() / L"elsewhere");
    skvtest::writeFile(root.path() / L"elsewhere" / L"secret.mdb", "not Skyvane's");
    fs::create_symlink(root.path() / L"elsewhere" / L"secret.mdb",
                       program() / L"database" / L"linked.mdb");
    fs::create_directory_symlink(root.path() / L"elsewhere", program() / L"database" / L"more");
    ASSERT_TRUE(choose().problems.empty());
    EXPECT_FALSE(fs::exists(user() / L"database" / L"linked.mdb"));
    EXPECT_FALSE(fs::exists(user() / L"database" / L"more"));
    // Shows that the filling did take place, so the missing links were passed over and not merely
    // never reached.
    EXPECT_TRUE(fs::exists(user() / L"database" / L"places.mdb"));
}

// One obstacle to using the user folder: make() sets it up at the path it is given, and says is a
// piece of text the reported problems must contain.
struct Refusal {
    std::string name;
    std::function<bool(const fs::path& user)> make;  // false: cannot be made here
    std::string says;
};

// GoogleTest finds this through the namespace of Refusal, so the two must stay together. Without
// it a failing case would be shown as raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RefusedWindowsUserFolder : public WindowsAppFolderFixture,
                                 public ::testing::WithParamInterface<Refusal> {};

// SetUp has run before make(), so the program folder is filled and the user path is still free for
// the obstacle. The fallback is the program folder even though the check calls it unwritable.
TEST_P(RefusedWindowsUserFolder, IsNeverUsedAndTheReasonNamesIt) {
    if (!GetParam().make(user()))
        GTEST_SKIP() << "this system makes no symbolic links here";
    const skv::AppFolderReport got = choose();
    EXPECT_EQ(got.appPath, skv::utf8FromPath(program())) << "the refused folder was used";
    EXPECT_FALSE(got.perUser);
    const std::string all = joined(got.problems);
    EXPECT_NE(all.find(GetParam().says), std::string::npos) << all;
    EXPECT_NE(all.find(skv::utf8FromPath(program())), std::string::npos) << all;
    // exists() follows links, so in the link case this also catches a database written through to
    // the link's target.
    EXPECT_FALSE(fs::exists(user() / L"database" / L"places.mdb"))
        << "databases were copied into a refused folder";
}

// The last argument turns each name into part of the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    WindowsAppFolder, RefusedWindowsUserFolder,
    ::testing::Values(Refusal{"LinkToElsewhere",
                              [](const fs::path& u) {
                                  // The parent has to exist before canMakeLinks() tries a link in
                                  // it, the same folder the real link goes into.
                                  fs::create_directories(u.parent_path());
                                  if (!canMakeLinks(u.parent_path()))
                                      return false;
                                  fs::create_directories(u.parent_path() / L"elsewhere");
                                  fs::create_directory_symlink(u.parent_path() / L"elsewhere", u);
                                  return true;
                              },
                              "is not a real folder"},
                      Refusal{"AFileInTheWay",
                              [](const fs::path& u) {
                                  // The file takes the place of the local data folder, one level
                                  // above the user folder, so nothing can be created beneath it.
                                  fs::create_directories(u.parent_path().parent_path());
                                  skvtest::writeFile(u.parent_path(), "not a folder");
                                  return true;
                              },
                              "cannot create "}),
    [](const auto& info) { return info.param.name; });

// An empty path stands for a local data folder that could not be determined. The program folder is
// then used although the check refuses it, and the problem is reported.
TEST(WindowsAppFolder, UnknownLocalAppDataLeavesTheProgramFolderInUse) {
    skvtest::TempDir root;
    const skv::AppFolderReport got =
        skv::chooseWindowsAppPath(root.path(), {}, [](const fs::path&) { return false; });
    EXPECT_EQ(got.appPath, skv::utf8FromPath(root.path()));
    EXPECT_FALSE(got.perUser);
    EXPECT_NE(joined(got.problems).find("local application data"), std::string::npos)
        << joined(got.problems);
}

// Uses the real write check, not the fixture's flag. A missing folder and a plain file must both
// be turned down.
TEST(WindowsAppFolder, WritabilityIsTriedAndLeavesNothingBehind) {
    skvtest::TempDir root;
    const fs::path folder = root.path() / L"Zo\u00eb's \u2601 folder";
    fs::create_directory(folder);
    EXPECT_TRUE(skv::folderTakesFiles(folder));
    EXPECT_TRUE(fs::is_empty(folder)) << "the probe file stayed";
    EXPECT_FALSE(skv::folderTakesFiles(root.path() / L"missing"));
    skvtest::writeFile(root.path() / L"a file", "x");
    EXPECT_FALSE(skv::folderTakesFiles(root.path() / L"a file"));
}

// Asks the running system, so it checks only what holds on different machines and not particular
// paths.
TEST(WindowsAppFolder, SystemNamesTheFoldersOfThisProgramAndUser) {
    EXPECT_TRUE(skv::localAppDataFolder().is_absolute()) << skv::localAppDataFolder();
    EXPECT_TRUE(fs::is_directory(skv::localAppDataFolder())) << skv::localAppDataFolder();
    EXPECT_TRUE(fs::is_directory(skv::windowsProgramFolder())) << skv::windowsProgramFolder();
}

}  // namespace
