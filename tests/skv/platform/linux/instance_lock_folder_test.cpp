// Where the single-instance lock lives: one folder per user that TMPDIR does
// not change, the runtime folder first, the cache folder when there is none.

#include "skv/platform/linux/instance_lock_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Looks at the entry itself and not at what a link points to, so a link in place of the folder
// would show its own mode. The mask drops the file type and keeps the permission, set-id and
// sticky bits.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// The map vars stands for the environment and folder() asks for the lock folder with it, so a case
// is arranged by changing the map and the folders under root before that call.
struct LockFolderFixture : ::testing::Test {
    skvtest::TempDir root;
    std::map<std::string, std::string> vars;

    fs::path runtime() const { return root.path() / "runtime"; }
    // Stands in for /run/user: <runtimeRoot>/<user id> is the system's one.
    fs::path runtimeRoot() const { return root.path() / "run-user"; }
    // The subfolder is named by the effective user id, for instance run-user/1000 for user 1000.
    fs::path systemRuntime() const { return runtimeRoot() / std::to_string(::geteuid()); }
    fs::path cache() const { return root.path() / "cache"; }

    void SetUp() override {
        // The rights are set explicitly because new folders obey the umask, and a runtime folder
        // open to others would be passed over. The cache folder is not made here, so the cases
        // that end there also show that it gets created.
        for (const fs::path& p : {runtime(), root.path() / "tmp-a", root.path() / "tmp-b"}) {
            fs::create_directories(p);
            fs::permissions(p, static_cast<fs::perms>(0700));
        }
        // Only the root is made; the user's folder below it is missing unless a case creates it.
        fs::create_directories(runtimeRoot());
        vars["XDG_RUNTIME_DIR"] = runtime().string();
        vars["XDG_CACHE_HOME"] = cache().string();
        vars["HOME"] = (root.path() / "home").string();
    }
    std::string folder() {
        return skv::instanceLockFolder(
            [this](const char* name) -> const char* {
                // Behaves like getenv: null for an unset variable, otherwise a pointer into the
                // map, which stays valid because the map is not changed during the call.
                const auto it = vars.find(name);
                return it == vars.end() ? nullptr : it->second.c_str();
            },
            runtimeRoot().string());
    }
};

// The expected place is a function and not a path, because the table is built before the temporary
// folder of a test exists.
struct PlaceCase {
    const char* name;
    std::function<void(LockFolderFixture&)> arrange;
    // Which folder holds "skyvane/": runtime, system runtime or cache.
    std::function<fs::path(const LockFolderFixture&)> expected;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class LockPlace : public LockFolderFixture, public ::testing::WithParamInterface<PlaceCase> {};

// Asks twice with different values of TMPDIR. Equal answers show that the variable has no
// influence, and also that a lock folder which already exists is accepted again.
TEST_P(LockPlace, IsOneFolderPerUserWhateverTmpdirSays) {
    GetParam().arrange(*this);
    const fs::path expected = GetParam().expected(*this) / "skyvane";
    // Two logins of one user with private temporary folders of their own.
    vars["TMPDIR"] = (root.path() / "tmp-a").string();
    const std::string first = folder();
    vars["TMPDIR"] = (root.path() / "tmp-b").string();
    const std::string second = folder();
    EXPECT_EQ(first, expected.string() + "/");
    EXPECT_EQ(second, first);
    // The mode is checked in each case, so a lock folder that was just made and one that was
    // already there must both end up private.
    EXPECT_EQ(modeOf(expected), 0700U);
}

// The last argument takes the test's name from the case, so the case names must consist of
// letters, digits and underscores and differ from each other.
INSTANTIATE_TEST_SUITE_P(
    Table, LockPlace,
    ::testing::Values(PlaceCase{"RuntimeFolder", [](LockFolderFixture&) {},
                                [](const LockFolderFixture& f) { return f.runtime(); }},
                      PlaceCase{"SystemRuntimeFolderWhenXdgRuntimeDirIsUnset",
                                [](LockFolderFixture& f) {
                                    // With the variable gone, the folder under the runtime root
                                    // takes its place, but it must exist and be private like the
                                    // other one.
                                    f.vars.erase("XDG_RUNTIME_DIR");
                                    fs::create_directories(f.systemRuntime());
                                    fs::permissions(f.systemRuntime(),
                                                    static_cast<fs::perms>(0700));
                                },
                                [](const LockFolderFixture& f) { return f.systemRuntime(); }},
                      PlaceCase{"RuntimeFolderOpenToOthersIsPassedOver",
                                [](LockFolderFixture& f) {
                                    // The variable is still set and the folder exists; its rights
                                    // alone rule it out. The user's folder under the runtime root
                                    // was not made, so the cache is what remains.
                                    fs::permissions(f.runtime(), static_cast<fs::perms>(0777));
                                },
                                [](const LockFolderFixture& f) { return f.cache(); }},
                      PlaceCase{"CacheFolderWithoutAnyRuntimeFolder",
                                [](LockFolderFixture& f) { f.vars.erase("XDG_RUNTIME_DIR"); },
                                [](const LockFolderFixture& f) { return f.cache(); }},
                      PlaceCase{"OwnCacheFolderWithLooseRightsIsMadePrivate",
                                [](LockFolderFixture& f) {
                                    f.vars.erase("XDG_RUNTIME_DIR");
                                    // The lock folder already exists with content and with mode
                                    // 0755. It is tightened to 0700 and used, whereas a runtime
                                    // folder open to others is skipped.
                                    fs::create_directories(f.cache() / "skyvane" / "tmp");
                                    fs::permissions(f.cache() / "skyvane",
                                                    static_cast<fs::perms>(0755));
                                },
                                [](const LockFolderFixture& f) { return f.cache(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The link leads to a private folder of the same user, so nothing but its being a link can be the
// reason for the refusal.
TEST_F(LockFolderFixture, ALinkInPlaceOfTheLockFolderIsNotFollowed) {
    fs::create_directories(root.path() / "elsewhere");
    fs::permissions(root.path() / "elsewhere", static_cast<fs::perms>(0700));
    fs::create_directory_symlink(root.path() / "elsewhere", runtime() / "skyvane");
    testing::internal::CaptureStderr();
    const std::string got = folder();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, (cache() / "skyvane").string() + "/");
    // The fallback is not silent: the message names the variable whose folder could not be used.
    EXPECT_NE(said.find("XDG_RUNTIME_DIR"), std::string::npos) << said;
}

}  // namespace
