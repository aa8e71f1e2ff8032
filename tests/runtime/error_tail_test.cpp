#include "runtime/error_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/numeric.h"

namespace {

// A routine of three steps whose middle step overflows.
std::vector<std::string> runRoutine(rt::TailAnswer answer, std::vector<int>* errors) {
    std::vector<std::string> done;
    rt::ErrorTail tail([&](const rt::RuntimeError& e) {
        errors->push_back(e.number());
        return answer;
    });
    rt::Int16 stored = 7;
    if (!tail.run([&] { done.push_back("first"); }))
        return done;
    if (!tail.run([&] { stored = rt::add16(32767, 1); }))
        return done;
    EXPECT_TRUE(tail.lastFailed());
    EXPECT_EQ(stored, 7) << "a failed step stores nothing";
    if (!tail.run([&] { done.push_back("third"); }))
        return done;
    EXPECT_FALSE(tail.lastFailed());
    return done;
}

TEST(ErrorTail, RetryGoesOnWithTheNextStep) {
    std::vector<int> errors;
    EXPECT_EQ(runRoutine(rt::TailAnswer::Retry, &errors),
              (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(errors, std::vector<int>{rt::kOverflow});
}

TEST(ErrorTail, CancelReturnsAtOnce) {
    std::vector<int> errors;
    EXPECT_EQ(runRoutine(rt::TailAnswer::Cancel, &errors), std::vector<std::string>{"first"});
    EXPECT_EQ(errors, std::vector<int>{rt::kOverflow});
}

}  // namespace
