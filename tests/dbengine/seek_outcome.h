#pragma once
// What a seek-and-read case expects, and the check of what it got.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "db_test_util.h"
#include "dbengine/dbengine.h"

namespace dbtest {

struct NoMatch {};
struct Error {
    std::int32_t number;
    const char* mentions;  // a name the description must contain
};
using Expected = std::variant<dbengine::Value, NoMatch, Error>;

// Checks one seek-and-read against what was expected: the value read on a
// hit, a miss without an error, or the error raised. Callers wrap it in
// ASSERT_NO_FATAL_FAILURE so that a failed precondition still ends the test.
inline void expectSeekOutcome(const Expected& expected, const Raised& raised, bool noMatch,
                              const std::optional<dbengine::Value>& got) {
    if (const auto* v = std::get_if<dbengine::Value>(&expected)) {
        ASSERT_EQ(raised.number, 0) << raised.description;
        ASSERT_FALSE(noMatch);
        EXPECT_EQ(*got, *v);
    } else if (std::holds_alternative<NoMatch>(expected)) {
        ASSERT_EQ(raised.number, 0) << raised.description;
        EXPECT_TRUE(noMatch);
    } else {
        const auto& e = std::get<Error>(expected);
        EXPECT_EQ(raised.number, e.number) << raised.description;
        EXPECT_NE(raised.description.find(e.mentions), std::string::npos) << raised.description;
    }
}

}  // namespace dbtest
