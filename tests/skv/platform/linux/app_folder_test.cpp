// The application folder rule: a writable program folder is used as it is;
// an installed copy (or a folder the user cannot write) sends each user to a
// private folder of their own, filled from the installed copy without ever
// overwriting what the user changed; a folder of someone else, or one open
// to others, is refused with a sentence naming it.

#include "skv/platform/linux/app_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// lstat looks at the entry itself, so a symbolic link would show its own mode and not its
// target's. The mask drops the file type and keeps the permission, set-id and sticky bits. If
// lstat fails, the test is marked failed and the zeroed struct gives 0.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

// Lays out an installed program and the place for the user's folder side by side under one
// temporary root. Tests change the files or vars first and then call choose(), which applies the
// rule to them as they are at that moment.
struct AppFolderFixture : ::testing::Test {
    // One test runs the rule as another user, who must reach this folder.
    skvtest::TempDir root{skvtest::tempFolderOthersCanReach()};
    // Stands in for the environment, so the outcome does not depend on the variables of whoever
    // runs the tests.
    std::map<std::string, std::string> vars;
    fs::path program() const { return root.path() / "lib" / "skyvane"; }
    fs::path user() const { return root.path() / "data" / "skyvane"; }

    // Two icons and two databases that belong in a user folder, one of them a level deeper, and a
    // program file that must stay behind. The user's folder is not made here, so a test can tell
    // whether the rule created it.
    void SetUp() override {
        fs::create_directories(program() / "database" / "user");
        skvtest::writeFile(program() / "goodcloud.ico", "good");
        skvtest::writeFile(program() / "badcloud.ico", "bad");
        skvtest::writeFile(program() / "database" / "places.mdb", "places v1");
        skvtest::writeFile(program() / "database" / "user" / "userdb.mdb", "userdb v1");
        skvtest::writeFile(program() / "skv", "program");
        vars["XDG_DATA_HOME"] = (root.path() / "data").string();
        vars["HOME"] = (root.path() / "home").string();
    }
    // Only the file's presence is meant to count; without it the writable program folder is used
    // directly.
    void markInstalled() { skvtest::writeFile(program() / skv::kInstalledCopyMarker, "x"); }
    // A variable that is not in vars comes back as nullptr, like getenv. find is used because
    // operator[] would add an empty entry. The pointers refer to strings inside vars, so vars must
    // stay unchanged while the rule runs.
    skv::AppPathChoice choose() {
        return skv::chooseAppPath(program().string(), [this](const char* name) -> const char* {
            const auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        });
    }
    // A later package: the installed file gets new content and a later time.
    void updateInstalled(const fs::path& rel, const std::string& bytes) {
        skvtest::writeFile(program() / rel, bytes);
        // An hour ahead makes the installed file newer than anything else the test writes,
        // whatever the resolution of file times.
        fs::last_write_time(program() / rel,
                            fs::file_time_type::clock::now() + std::chrono::hours(1));
    }
};

TEST_F(AppFolderFixture, WritableProgramFolderIsTheApplicationFolder) {
    const skv::AppPathChoice got = choose();
    EXPECT_EQ(got.appPath, program().string());
    EXPECT_FALSE(got.perUser);
    EXPECT_TRUE(got.problems.empty()) << joined(got.problems);
    EXPECT_FALSE(fs::exists(user())) << "a user folder was made although none is needed";
}

TEST_F(AppFolderFixture, InstalledCopyFillsAPrivateUserFolder) {
    markInstalled();
    const skv::AppPathChoice got = choose();
    ASSERT_TRUE(got.problems.empty()) << joined(got.problems);
    EXPECT_EQ(got.appPath, user().string());
    EXPECT_TRUE(got.perUser);
    EXPECT_EQ(modeOf(user()), 0700U);
    EXPECT_EQ(modeOf(user() / "temp"), 0700U);
    EXPECT_EQ(skvtest::readFile(user() / "goodcloud.ico"), "good");
    EXPECT_EQ(skvtest::readFile(user() / "badcloud.ico"), "bad");
    EXPECT_EQ(skvtest::readFile(user() / "database" / "places.mdb"), "places v1");
    EXPECT_EQ(skvtest::readFile(user() / "database" / "user" / "userdb.mdb"), "userdb v1");
    // The marker must not be copied either, as the next check shows.
    EXPECT_FALSE(fs::exists(user() / "skv")) << "programs stay in the installed copy";
    EXPECT_FALSE(fs::exists(user() / skv::kInstalledCopyMarker));
    // No file with ".copy-" in its name may be left among the databases. The iterator does not
    // descend, so this covers database itself and not database/user.
    for (const auto& e : fs::directory_iterator(user() / "database")) {
        EXPECT_EQ(e.path().filename().string().find(".copy-"), std::string::npos) << e.path();
    }
}

TEST_F(AppFolderFixture, ReadOnlyProgramFolderAlsoSendsTheUserToTheirFolder) {
    if (::geteuid() != 0) {
        fs::permissions(program(), fs::perms::owner_write, fs::perm_options::remove);
        const skv::AppPathChoice got = choose();
        // Write permission is given back before the checks, because entries cannot be removed from
        // a folder that is not writable.
        fs::permissions(program(), fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(got.appPath, user().string());
        EXPECT_TRUE(fs::exists(user() / "database" / "places.mdb"));
        return;
    }
    // Root can write any folder: the rule is tried as an unprivileged user
    // (nobody) in a child process, with a program folder only root can write.
    constexpr uid_t kNobody = 65534;
    // The child must be able to pass through the root folder, and to create its own folder below
    // data, which is therefore handed to it.
    fs::permissions(root.path(), static_cast<fs::perms>(0755));
    fs::create_directories(user().parent_path());
    ASSERT_EQ(::chown(user().parent_path().c_str(), kNobody, kNobody), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports only through its exit status: 0 for the expected choice, 1 for another, 2
    // if it could not change user. _exit skips the destructors, so the child does not clean up the
    // temporary folder its parent still uses.
    if (child == 0) {
        // The group has to change first; once the user is no longer root, setgid would be refused.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        const skv::AppPathChoice got = choose();
        const bool ok = got.appPath == user().string() && got.perUser &&
                        fs::exists(user() / "database" / "places.mdb");
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, not after a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "a program folder its user cannot write was used as the application folder";
}

TEST_F(AppFolderFixture, UserChangesAreKeptAndUnchangedCopiesFollowNewData) {
    markInstalled();
    // The first run makes the copies that the later changes are measured against.
    ASSERT_TRUE(choose().problems.empty());
    // The user (placefix, the settings program) changes places; zip arrives
    // with a new package; userdb stays as copied.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The pause before this write gives the user's version a later file time than the copy it
    // replaces.
    skvtest::writeFile(user() / "database" / "places.mdb", "places corrected by the user");
    fs::remove(user() / "badcloud.ico");
    // The installed file is now also newer than the user's edit, so the edit has to survive even
    // against a later time.
    updateInstalled("database/places.mdb", "places v2");
    updateInstalled("database/user/userdb.mdb", "userdb v2");
    skvtest::writeFile(program() / "database" / "zip.mdb", "zip v1");

    const skv::AppPathChoice got = choose();
    ASSERT_TRUE(got.problems.empty()) << joined(got.problems);
    EXPECT_EQ(skvtest::readFile(user() / "database" / "places.mdb"), "places corrected by the user")
        << "a newer package overwrote the user's own copy";
    EXPECT_EQ(skvtest::readFile(user() / "database" / "user" / "userdb.mdb"), "userdb v2")
        << "an unchanged copy did not follow the newer package";
    EXPECT_EQ(skvtest::readFile(user() / "database" / "zip.mdb"), "zip v1");
    EXPECT_EQ(skvtest::readFile(user() / "badcloud.ico"), "bad") << "a missing file came back";
}

TEST_F(AppFolderFixture, FileTheUserPutThereFirstIsKept) {
    markInstalled();
    fs::create_directories(user() / "database");
    // The folder needs mode 0700 here, because one open to others would be refused and the test
    // would no longer be about the file in it.
    fs::permissions(user(), fs::perms::owner_all, fs::perm_options::replace);
    skvtest::writeFile(user() / "database" / "places.mdb", "brought along by the user");
    // This file was not copied by an earlier run, so there is no earlier copy to compare it with;
    // it must be kept although the installed one is newer.
    updateInstalled("database/places.mdb", "places v2");
    ASSERT_TRUE(choose().problems.empty());
    EXPECT_EQ(skvtest::readFile(user() / "database" / "places.mdb"), "brought along by the user");
}

// One way in which the user's folder can be unusable, with the words the refusal must contain.
struct Refusal {
    std::string name;
    // Called with the user folder's path before the rule runs; it creates the bad state there.
    std::function<void(const fs::path& user)> make;
    std::string says;
    bool needsRoot;
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RefusedUserFolder : public AppFolderFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedUserFolder, IsNeverUsedAndTheReasonNamesIt) {
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    markInstalled();
    GetParam().make(user());
    const skv::AppPathChoice got = choose();
    // Although the copy is marked as installed, a refusal falls back to the program folder and
    // reports why.
    EXPECT_EQ(got.appPath, program().string()) << "the refused folder was used";
    EXPECT_FALSE(got.perUser);
    const std::string all = joined(got.problems);
    EXPECT_NE(all.find(GetParam().says), std::string::npos) << all;
    EXPECT_NE(all.find(program().string()), std::string::npos) << all;
    // exists follows links, so in the symbolic link case this also looks inside the folder the
    // link points to.
    EXPECT_FALSE(fs::exists(user() / "database" / "places.mdb"))
        << "databases were copied into a refused folder";
}

INSTANTIATE_TEST_SUITE_P(
    AppFolder, RefusedUserFolder,
    ::testing::Values(Refusal{"OpenToOthers",
                              [](const fs::path& u) {
                                  fs::create_directories(u);
                                  // Set explicitly, since the mode given by create_directories
                                  // depends on the umask.
                                  fs::permissions(u, static_cast<fs::perms>(0755));
                              },
                              "has mode 0755", false},
                      Refusal{"OwnedByAnotherUser",
                              [](const fs::path& u) {
                                  fs::create_directories(u);
                                  // With the mode correct, the owner is the only thing left to
                                  // object to.
                                  fs::permissions(u, static_cast<fs::perms>(0700));
                                  EXPECT_EQ(::chown(u.c_str(), 65534, 65534), 0);
                              },
                              "belongs to another user", true},
                      Refusal{"LinkToElsewhere",
                              [](const fs::path& u) {
                                  fs::create_directories(u.parent_path() / "elsewhere");
                                  // The target is private and belongs to this user, so the link
                                  // itself must be the reason for the refusal.
                                  fs::permissions(u.parent_path() / "elsewhere",
                                                  static_cast<fs::perms>(0700));
                                  fs::create_directory_symlink(u.parent_path() / "elsewhere", u);
                              },
                              "is not a real folder", false},
                      Refusal{"CannotBeCreated",
                              [](const fs::path& u) {
                                  // A file where the parent folder should be.
                                  fs::create_directories(u.parent_path().parent_path());
                                  // With a regular file at data, the folder below it cannot be
                                  // made, not even by root.
                                  skvtest::writeFile(u.parent_path(), "not a folder");
                              },
                              "cannot create ", false}),
    [](const auto& info) { return info.param.name; });

TEST_F(AppFolderFixture, DataHomeDefaultsToTheHomeFolder) {
    // A relative XDG_DATA_HOME has to be passed over, so the path comes from HOME with
    // .local/share added.
    vars["XDG_DATA_HOME"] = "relative/ignored";
    EXPECT_EQ(skv::userAppFolderPath([this](const char* n) -> const char* {
                  const auto it = vars.find(n);
                  return it == vars.end() ? nullptr : it->second.c_str();
              }),
              (root.path() / "home" / ".local" / "share" / "skyvane").string());
}

}  // namespace
