#include "files/posix/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace {

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

int openNull() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(UniqueFd, ClosesWhenItGoesAndWhenMovedOver) {
    int first = -1;
    {
        files::UniqueFd fd(openNull());
        first = fd.get();
        ASSERT_TRUE(isOpen(first));
    }
    EXPECT_FALSE(isOpen(first)) << "closed at the end of its scope";

    files::UniqueFd a(openNull());
    files::UniqueFd b(openNull());
    const int old = b.get();
    const int moved = a.get();
    b = std::move(a);
    EXPECT_FALSE(isOpen(old)) << "the descriptor moved over is closed";
    EXPECT_EQ(b.get(), moved);
    EXPECT_TRUE(isOpen(moved));
    EXPECT_FALSE(a.valid());

    files::UniqueFd c(std::move(b));
    EXPECT_EQ(c.get(), moved);
    EXPECT_TRUE(c.close());
    EXPECT_FALSE(isOpen(moved));
    EXPECT_FALSE(c.valid());
}

TEST(UniqueFd, ReleaseGivesUpOwnership) {
    int kept = -1;
    {
        files::UniqueFd fd(openNull());
        kept = fd.release();
    }
    EXPECT_TRUE(isOpen(kept));
    ::close(kept);
}

}  // namespace
