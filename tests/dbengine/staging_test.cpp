// Staging of the default databases into the application folder: a missing
// or older staged file is replaced, one changed since (newer) is kept.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "db_test_util.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the real staging script in a separate cmake process and returns its exit code, or -1 if the
// process could not be started or was ended by a signal.
int stage(const fs::path& src, const fs::path& dest) {
    const std::string script = std::string(SKYVANE_SOURCE_DIR) + "/data/stage_database.cmake";
    std::string srcArg = "-DSRC=" + src.string();
    std::string destArg = "-DDEST=" + dest.string();
    std::string p = "-P";
    char cmake[] = CMAKE_COMMAND_PATH;
    // cmake needs the -D settings before -P, or the script does not see them. posix_spawn wants
    // writable char pointers, hence the local copies.
    char* argv[] = {
        cmake, srcArg.data(), destArg.data(), p.data(), const_cast<char*>(script.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, cmake, nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sets the age explicitly, so the comparison does not hang on two writes falling into different
// clock ticks.
void setAge(const fs::path& file, std::chrono::hours age) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

TEST(Staging, ReplacesOnlyMissingOrOlderDatabases) {
    skvtest::TempDir dir;
    const fs::path generated = dir.path() / "places.mdb";
    const fs::path staged = dir.path() / "app" / "database" / "places.mdb";
    skvtest::writeFile(generated, "generated");

    // Neither "app" nor "database" exists yet, so the script has to create the folders too.
    ASSERT_EQ(stage(generated, staged), 0);
    EXPECT_EQ(dbtest::fileBytes(staged), "generated") << "a missing database is staged";

    skvtest::writeFile(staged, "changed by placefix");
    // Generated two hours ago and staged one hour ago makes the staged file the newer one.
    setAge(generated, std::chrono::hours(2));
    setAge(staged, std::chrono::hours(1));
    ASSERT_EQ(stage(generated, staged), 0);
    EXPECT_EQ(dbtest::fileBytes(staged), "changed by placefix")
        << "a database changed since is kept";

    // Writing gives this file the present time, newer than the staged copy's one hour.
    skvtest::writeFile(generated, "regenerated");
    ASSERT_EQ(stage(generated, staged), 0);
    EXPECT_EQ(dbtest::fileBytes(staged), "regenerated") << "new data replaces the staged database";
    EXPECT_FALSE(fs::exists(staged.string() + ".staging"));
}

}  // namespace
