/*
 * Checks which folder is chosen for private temporary files under different settings and folder
 * rights. Each test arranges a made-up environment and real folders below a temporary root, then
 * compares the returned path, which ends in one slash. A folder named by TMPDIR is taken only if
 * other users can neither enter nor replace it; otherwise the cache folder is used, and an empty
 * text is the answer when that fails as well.
 */
#include "skv/platform/linux/private_temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The returned function refers to this object and sees later changes to vars, so it must not
// outlive it. An unset variable gives null, as with getenv.
struct Env {
    std::map<std::string, std::string> vars;
    skv::EnvLookup lookup() const {
        return [this](const char* name) -> const char* {
            const auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
    }
};

// Follows links, so the mode is that of the folder reached.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

struct TempFolderFixture : ::testing::Test {
    skvtest::TempDir root;
    Env env;
    fs::path tmpdir() const { return root.path() / "tmpdir"; }
    fs::path cacheFolder() const { return root.path() / "cache" / "skyvane" / "tmp"; }
    // TMPDIR is left unset and the cache and home folders are not created, so a test must set or
    // make what it needs of these.
    void SetUp() override {
        fs::create_directory(tmpdir());
        env.vars["XDG_CACHE_HOME"] = (root.path() / "cache").string();
        env.vars["HOME"] = (root.path() / "home").string();
    }
};

struct TmpdirCase {
    std::string name;
    mode_t mode;
    bool used;
};

class TmpdirRule : public TempFolderFixture, public ::testing::WithParamInterface<TmpdirCase> {};

TEST_P(TmpdirRule, TmpdirIsUsedOnlyWhenPrivate) {
    // The mode is set with chmod because the rights given at creation are cut by the umask.
    ASSERT_EQ(::chmod(tmpdir().c_str(), GetParam().mode), 0);
    env.vars["TMPDIR"] = tmpdir().string();
    const std::string got = skv::privateTempFolder(env.lookup());
    if (GetParam().used) {
        EXPECT_EQ(got, tmpdir().string() + "/");
        // Accepting TMPDIR must not leave an unneeded cache folder behind.
        EXPECT_FALSE(fs::exists(cacheFolder()));
    } else {
        EXPECT_EQ(got, cacheFolder().string() + "/");
        EXPECT_EQ(modeOf(cacheFolder()), 0700U);
    }
}

void PrintTo(const TmpdirCase& c, std::ostream* os) {
    *os << c.name;
}

// What counts is whether group or others have any right: 0500 has none and passes, while 0750
// fails on the group's part alone. The sticky bit of 01777 does not make up for the open rights of
// the folder itself.
INSTANTIATE_TEST_SUITE_P(Table, TmpdirRule,
                         ::testing::Values(TmpdirCase{"Private", 0700, true},
                                           TmpdirCase{"OwnerReadOnly", 0500, true},
                                           TmpdirCase{"GroupReadable", 0750, false},
                                           TmpdirCase{"WorldWritable", 0777, false},
                                           TmpdirCase{"SharedTmpStyle", 01777, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(TempFolderFixture, TrailingSlashOfTmpdirIsNotDoubled) {
    ::chmod(tmpdir().c_str(), 0700);
    env.vars["TMPDIR"] = tmpdir().string() + "/";
    EXPECT_EQ(skv::privateTempFolder(env.lookup()), tmpdir().string() + "/");
}

TEST_F(TempFolderFixture, SharedSystemTmpIsNeverUsed) {
    env.vars["TMPDIR"] = "/tmp";
    EXPECT_EQ(skv::privateTempFolder(env.lookup()), cacheFolder().string() + "/");
}

TEST_F(TempFolderFixture, MissingTmpdirFallsBackToCache) {
    env.vars["TMPDIR"] = (root.path() / "nowhere").string();
    EXPECT_EQ(skv::privateTempFolder(env.lookup()), cacheFolder().string() + "/");
}

TEST_F(TempFolderFixture, WithoutXdgCacheHomeUsesHomeCache) {
    env.vars.erase("XDG_CACHE_HOME");
    // Not even the home folder exists yet, so the whole chain down to tmp has to be created.
    const fs::path expected = root.path() / "home" / ".cache" / "skyvane" / "tmp";
    EXPECT_EQ(skv::privateTempFolder(env.lookup()), expected.string() + "/");
    EXPECT_EQ(modeOf(expected), 0700U);
}

TEST_F(TempFolderFixture, OwnCacheFolderWithLooseRightsIsMadePrivate) {
    fs::create_directories(cacheFolder());
    ::chmod(cacheFolder().c_str(), 0777);
    // The program's own folder is repaired and used, whereas a TMPDIR with the same mode 0777 is
    // passed over.
    EXPECT_EQ(skv::privateTempFolder(env.lookup()), cacheFolder().string() + "/");
    EXPECT_EQ(modeOf(cacheFolder()), 0700U);
}

TEST_F(TempFolderFixture, UncreatableFolderGivesEmptyText) {
    // A file where the cache folder should be.
    skvtest::writeFile(root.path() / "cachefile", "x");
    // A folder cannot be created below a regular file, and with TMPDIR unset there is no other
    // candidate, so the answer is empty.
    env.vars["XDG_CACHE_HOME"] = (root.path() / "cachefile").string();
    EXPECT_EQ(skv::privateTempFolder(env.lookup()), "");
}

TEST_F(TempFolderFixture, SymlinkInPlaceOfTheFolderIsNotFollowed) {
    fs::create_directories(cacheFolder().parent_path());
    // The link sits at the last step of the path. The cache folder is the last resort, so refusing
    // it leaves only the empty text.
    fs::create_directory_symlink("/tmp", cacheFolder());
    EXPECT_EQ(skv::privateTempFolder(env.lookup()), "");
}

TEST_F(TempFolderFixture, OwnLinkIsResolvedOnceToTheRealFolder) {
    ::chmod(tmpdir().c_str(), 0700);
    fs::create_directory_symlink(tmpdir(), root.path() / "link");
    env.vars["TMPDIR"] = (root.path() / "link").string();
    // The answer is the folder's real path and not the link, so changing the link later does not
    // move the files.
    EXPECT_EQ(skv::privateTempFolder(env.lookup()), fs::canonical(tmpdir()).string() + "/");
}

TEST_F(TempFolderFixture, FolderInsideAFolderOthersCanWriteIsRefused) {
    // Anyone could rename the private folder away and put another in its place.
    const fs::path open = root.path() / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0777);
    fs::create_directory(open / "mine");
    ::chmod((open / "mine").c_str(), 0700);
    // The inner folder is private with mode 0700; only its parent's rights speak against it.
    env.vars["TMPDIR"] = (open / "mine").string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(skv::privateTempFolder(env.lookup()), cacheFolder().string() + "/");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("another user can change"),
              std::string::npos);
    // The sticky bit (as on /tmp) keeps others from renaming what is not theirs.
    ::chmod(open.c_str(), 01777);
    // The same TMPDIR is accepted once the parent has the sticky bit, which shows that it was the
    // parent that decided.
    EXPECT_EQ(skv::privateTempFolder(env.lookup()), fs::canonical(open / "mine").string() + "/");
}

}  // namespace
