#include "runtime/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/runtime_error.h"

namespace {

int errorOf(auto&& f) {
    try {
        f();
    } catch (const rt::RuntimeError& e) {
        return e.number();
    }
    return 0;
}

TEST(Int16Arithmetic, RaisesOverflowOutsideRange) {
    EXPECT_EQ(rt::add16(32766, 1), 32767);
    EXPECT_EQ(rt::sub16(-32767, 1), -32768);
    EXPECT_EQ(rt::mul16(275, 119), 32725);
    EXPECT_EQ(errorOf([] { rt::add16(32767, 1); }), rt::kOverflow);
    EXPECT_EQ(errorOf([] { rt::sub16(-32768, 1); }), rt::kOverflow);
    EXPECT_EQ(errorOf([] { rt::mul16(275, 120); }), rt::kOverflow);
    EXPECT_EQ(errorOf([] { rt::add32(std::numeric_limits<rt::Int32>::max(), 1); }), rt::kOverflow);
}

struct RoundCase {
    double in;
    int expected;
    const char* written = nullptr;  // how a computed input is written, for its name
};

class HalfEven : public ::testing::TestWithParam<RoundCase> {};

TEST_P(HalfEven, RoundsHalvesToTheEvenNeighbour) {
    EXPECT_EQ(rt::toInt16(GetParam().in), GetParam().expected);
    EXPECT_EQ(rt::toInt32(GetParam().in), GetParam().expected);
}

void PrintTo(const RoundCase& c, std::ostream* os) {
    if (c.written != nullptr) {
        *os << c.written << " = ";
    }
    *os << c.in << " gives " << c.expected;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HalfEven,
    ::testing::Values(RoundCase{0.5, 0}, RoundCase{1.5, 2}, RoundCase{2.5, 2}, RoundCase{3.5, 4},
                      RoundCase{-0.5, 0}, RoundCase{-1.5, -2}, RoundCase{-2.5, -2},
                      RoundCase{210.0 / 60, 4, "210 / 60"}, RoundCase{270.0 / 60, 4, "270 / 60"},
                      RoundCase{-330.0 / 60, -6, "-330 / 60"}, RoundCase{2.4999, 2},
                      RoundCase{2.5001, 3}, RoundCase{-30.0 / -60, 0, "-30 / -60"}));

TEST(Conversions, OutOfRangeAndNonFiniteRaiseOverflow) {
    EXPECT_EQ(rt::toInt16(32767.4), 32767);
    EXPECT_EQ(rt::toInt16(-32768.5), -32768);  // half to even stays in range
    EXPECT_EQ(errorOf([] { rt::toInt16(32767.5); }), rt::kOverflow);
    EXPECT_EQ(errorOf([] { rt::toInt16(std::nan("")); }), rt::kOverflow);
    EXPECT_EQ(errorOf([] { rt::toInt32(3e9); }), rt::kOverflow);
}

TEST(Conversions, FloorIsUsedForClockValues) {
    EXPECT_EQ(rt::floorToInt16(6.999), 6);
    EXPECT_EQ(rt::floorToInt16(-0.5), -1);
    EXPECT_EQ(rt::floorToInt16(-32768.0), -32768);
    EXPECT_EQ(errorOf([] { rt::floorToInt16(32768.0); }), rt::kOverflow);
}

TEST(Conversions, SingleStoreRoundsToFloat) {
    EXPECT_EQ(rt::single(27.95), static_cast<double>(27.95F));
    EXPECT_NE(rt::single(0.1), 0.1);
    EXPECT_EQ(rt::single(4.0 * std::atan(1.0)), static_cast<double>(3.14159265F));
    EXPECT_EQ(errorOf([] { rt::single(1e39); }), rt::kOverflow);
}

struct TextCase {
    std::string text;
    int expected;  // value, or the negated error number when it raises
};

class TextToInt16 : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextToInt16, FollowsTheRuntimeRules) {
    const auto& c = GetParam();
    if (c.expected < -1000) {
        EXPECT_EQ(errorOf([&] { rt::textToInt16(c.text); }), -(c.expected + 1000)) << c.text;
    } else {
        EXPECT_EQ(rt::textToInt16(c.text), c.expected) << c.text;
    }
}

constexpr int raises(int number) {
    return -1000 - number;
}

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << "\"" << c.text << "\" gives " << c.expected;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextToInt16,
    ::testing::Values(
        TextCase{"8080", 8080}, TextCase{"  80 ", 80}, TextCase{"-1", -1}, TextCase{"0", 0},
        TextCase{"12.5", 12}, TextCase{"13.5", 14}, TextCase{"32767", 32767},
        TextCase{"", raises(rt::kTypeMismatch)}, TextCase{"   ", raises(rt::kTypeMismatch)},
        TextCase{"80a", raises(rt::kTypeMismatch)}, TextCase{"abc", raises(rt::kTypeMismatch)},
        TextCase{"0x10", raises(rt::kTypeMismatch)}, TextCase{"32768", raises(rt::kOverflow)},
        TextCase{"65536", raises(rt::kOverflow)}, TextCase{"1e400", raises(rt::kOverflow)}));

TEST(FloatingFaults, DivisionByZeroAndInvalidResultsRaise) {
    EXPECT_DOUBLE_EQ(rt::checkedDivide(1.0, 4.0), 0.25);
    EXPECT_EQ(errorOf([] { rt::checkedDivide(1.0, 0.0); }), rt::kDivisionByZero);
    EXPECT_EQ(errorOf([] { rt::checkFinite(std::sqrt(-1.0)); }), rt::kInvalidProcedureCall);
    EXPECT_EQ(errorOf([] { rt::checkFinite(HUGE_VAL); }), rt::kOverflow);
}

TEST(Errors, CarryTheStandardDescriptionOfTheirNumber) {
    EXPECT_EQ(rt::RuntimeError(6).description(), "Overflow");
    EXPECT_EQ(rt::RuntimeError(52).description(), "Bad file name or number");
    EXPECT_EQ(rt::RuntimeError(53).description(), "File not found");
    EXPECT_EQ(rt::RuntimeError(76).description(), "Path not found");
    EXPECT_EQ(rt::RuntimeError(94).description(), "Invalid use of Null");
    EXPECT_EQ(rt::RuntimeError(31999).description(), "Application-defined or object-defined error");
    EXPECT_EQ(rt::RuntimeError(3024, "Could not find file 'x'.").description(),
              "Could not find file 'x'.");
}

}  // namespace
