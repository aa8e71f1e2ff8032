#pragma once
// The runtime's numeric rules: 16-bit signed integers whose arithmetic raises
// error 6 "Overflow" when it leaves the range, -1/0 booleans, conversion of a
// fraction to an integer rounding half to even, floor for clock values, and
// single-precision stores.

#include <cstdint>
#include <string_view>

namespace rt {

using Int16 = std::int16_t;
using Int32 = std::int32_t;
// A 16-bit boolean: -1 is true, 0 is false; tests against -1 are exact.
using Bool16 = std::int16_t;
inline constexpr Bool16 kTrue = -1;
inline constexpr Bool16 kFalse = 0;
inline constexpr Bool16 toBool16(bool b) {
    return b ? kTrue : kFalse;
}

// Checked 16-bit arithmetic (error 6 on overflow).
Int16 add16(Int16 a, Int16 b);
Int16 sub16(Int16 a, Int16 b);
Int16 mul16(Int16 a, Int16 b);

// Checked 32-bit arithmetic (error 6 on overflow).
Int32 add32(Int32 a, Int32 b);
Int32 mul32(Int32 a, Int32 b);

// Rounds to the nearest whole number, halves to the even neighbour.
double roundHalfEven(double x);

// Conversion of a fraction to an integer: half to even, error 6 when the
// result leaves the range, error 6 for NaN or infinity.
Int16 toInt16(double x);
Int32 toInt32(double x);

// The largest integer not greater than x, as a 16-bit value (error 6 when out
// of range).
Int16 floorToInt16(double x);

// Single-precision store S(x): x rounded to a 32-bit float and widened back.
// A finite value beyond the float range raises error 6.
double single(double x);

// Text to number conversions of the runtime. Leading and trailing blanks are
// allowed; an empty or non-numeric text raises error 13 "Type mismatch"; a
// value beyond the range raises error 6 "Overflow". Fractions round half to
// even.
double textToDouble(std::string_view text);
Int16 textToInt16(std::string_view text);
Int32 textToInt32(std::string_view text);

// Floating-point results that the runtime treats as faults: division by zero
// raises 11, an infinite result 6, an invalid one (NaN) 5.
double checkedDivide(double a, double b);
double checkFinite(double x);

}  // namespace rt
