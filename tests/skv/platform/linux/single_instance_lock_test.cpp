// One skv per user: the lock file is created private, names its holder, and
// a second taker (in this process or another) is told who holds it without
// changing the file; a planted link or FIFO is refused without harm.

#include "skv/platform/linux/single_instance_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Outcome = skv::SingleInstanceLock::Outcome;

// The folder is new for each test, so a lock held by a running program is not touched.
struct LockFixture : ::testing::Test {
    skvtest::TempDir dir;
    std::string lockFile() const { return (dir.path() / skv::kLockFileName).string(); }
};

TEST_F(LockFixture, HolderWritesItsNumberIntoAPrivateFile) {
    // The old text is longer than the new one, so the file must be emptied before writing or a
    // tail of it would remain after the number.
    skvtest::writeFile(lockFile(), "99999999999 left by an earlier run\n");
    skv::SingleInstanceLock lock;
    ASSERT_EQ(lock.acquire(lockFile()), Outcome::Held) << lock.why();
    EXPECT_EQ(skvtest::readFile(lockFile()), std::to_string(::getpid()) + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(lockFile().c_str(), &st), 0);
    // The mask 077 picks the rights of group and others. The file was there before the lock was
    // taken, so this covers an existing file and not a newly made one.
    EXPECT_EQ(st.st_mode & 077, 0U) << "the lock file must not be open to others";
}

TEST_F(LockFixture, SecondTakerIsRefusedAndLearnsTheHolder) {
    // Held by pointer so that the holder can be ended in the middle of the test.
    auto first = std::make_unique<skv::SingleInstanceLock>();
    ASSERT_EQ(first->acquire(lockFile()), Outcome::Held);
    const std::string before = skvtest::readFile(lockFile());

    skv::SingleInstanceLock second;
    // Both objects are in one process. A lock that belongs to the process, such as a classic fcntl
    // record lock, would let the second one in.
    EXPECT_EQ(second.acquire(lockFile()), Outcome::HeldByOther);
    EXPECT_EQ(second.holder(), ::getpid());
    EXPECT_EQ(skvtest::readFile(lockFile()), before) << "the refused taker changed the file";

    // Another process is refused the same way.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child answers by its exit code alone and leaves with _exit, so it runs neither the
    // remaining tests nor the destructors that would remove the shared folder. The holder it must
    // name is its parent.
    if (child == 0) {
        skv::SingleInstanceLock other;
        const Outcome got = other.acquire(lockFile());
        ::_exit(got == Outcome::HeldByOther && other.holder() == ::getppid() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "another process was not refused while the lock is held";

    first.reset();  // the holder ends
    // An object that was refused can try again, and succeeds once the holder is gone.
    EXPECT_EQ(second.acquire(lockFile()), Outcome::Held) << second.why();
}

TEST_F(LockFixture, PlantedLinkOrFifoIsRefusedUntouched) {
    const fs::path target = dir.path() / "bashrc";
    skvtest::writeFile(target, "precious\n");
    // If the link were followed, the process number would replace the content of the target, which
    // is compared below.
    fs::create_symlink(target, lockFile());
    skv::SingleInstanceLock viaLink;
    EXPECT_EQ(viaLink.acquire(lockFile()), Outcome::Unavailable);
    EXPECT_NE(viaLink.why().find(lockFile()), std::string::npos) << viaLink.why();
    EXPECT_EQ(skvtest::readFile(target), "precious\n");

    fs::remove(lockFile());
    // The link had to be removed first, because mkfifo fails when the name is taken.
    ASSERT_EQ(::mkfifo(lockFile().c_str(), 0600), 0);
    skv::SingleInstanceLock viaFifo;  // must not wait for a writer
    EXPECT_EQ(viaFifo.acquire(lockFile()), Outcome::Unavailable);
}

TEST_F(LockFixture, MissingFolderIsUnavailableWithTheReason) {
    skv::SingleInstanceLock lock;
    // The folder is not created on the way; the reason names the full path.
    const std::string file = (dir.path() / "gone" / skv::kLockFileName).string();
    EXPECT_EQ(lock.acquire(file), Outcome::Unavailable);
    EXPECT_NE(lock.why().find(file), std::string::npos) << lock.why();
}

}  // namespace
