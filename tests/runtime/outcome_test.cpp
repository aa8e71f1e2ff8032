// Outcomes and results: a success has no sentence; a failure keeps its
// sentence, and a result keeps its value only on success.

#include "runtime/outcome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

rt::Result<int> half(int n) {
    if (n % 2 != 0)
        return rt::Failure{std::to_string(n) + " is odd"};
    return n / 2;
}

TEST(Outcome, SuccessAndFailure) {
    const rt::Outcome good = rt::Outcome::success();
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(good.why(), "");
    const rt::Outcome bad = rt::Outcome::failure("the disk is full");
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.why(), "the disk is full");
}

TEST(Result, HoldsTheValueOrTheSentence) {
    const rt::Result<int> even = half(10);
    ASSERT_TRUE(even.ok());
    EXPECT_EQ(even.value(), 5);
    EXPECT_EQ(even.why(), "");
    const rt::Result<int> odd = half(7);
    EXPECT_FALSE(odd.ok());
    EXPECT_EQ(odd.why(), "7 is odd");
    EXPECT_FALSE(half(3).valueIfOk().has_value());
    EXPECT_EQ(half(8).valueIfOk(), 4);
}

}  // namespace
