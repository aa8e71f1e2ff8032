#include "numeric.h"

#include <cctype>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "runtime_error.h"

namespace rt {

namespace {

template <typename T>
T checkedRange(long long v) {
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) {
        raise(kOverflow);
    }
    return static_cast<T>(v);
}

template <typename T>
T roundToInteger(double x) {
    if (!std::isfinite(x)) {
        raise(kOverflow);
    }
    const double r = roundHalfEven(x);
    if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
        r > static_cast<double>(std::numeric_limits<T>::max())) {
        raise(kOverflow);
    }
    return static_cast<T>(r);
}

}  // namespace

Int16 add16(Int16 a, Int16 b) {
    return checkedRange<Int16>(static_cast<long long>(a) + b);
}
Int16 sub16(Int16 a, Int16 b) {
    return checkedRange<Int16>(static_cast<long long>(a) - b);
}
Int16 mul16(Int16 a, Int16 b) {
    return checkedRange<Int16>(static_cast<long long>(a) * b);
}
Int32 add32(Int32 a, Int32 b) {
    return checkedRange<Int32>(static_cast<long long>(a) + b);
}
Int32 mul32(Int32 a, Int32 b) {
    return checkedRange<Int32>(static_cast<long long>(a) * b);
}

double roundHalfEven(double x) {
    if (!std::isfinite(x)) {
        return x;
    }
    // nearbyint follows the current rounding mode; the default mode rounds
    // half to even, which is made explicit here.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(saved);
    return r;
}

Int16 toInt16(double x) {
    return roundToInteger<Int16>(x);
}
Int32 toInt32(double x) {
    return roundToInteger<Int32>(x);
}

Int16 floorToInt16(double x) {
    if (!std::isfinite(x)) {
        raise(kOverflow);
    }
    const double f = std::floor(x);
    if (f < -32768.0 || f > 32767.0) {
        raise(kOverflow);
    }
    return static_cast<Int16>(f);
}

double single(double x) {
    if (std::isfinite(x) && std::fabs(x) > static_cast<double>(std::numeric_limits<float>::max())) {
        // Values that round to FLT_MAX are still representable.
        const float f = static_cast<float>(x);
        if (std::isinf(f)) {
            raise(kOverflow);
        }
    }
    return static_cast<double>(static_cast<float>(x));
}

double textToDouble(std::string_view text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    if (b == e) {
        raise(kTypeMismatch);
    }
    const std::string trimmed(text.substr(b, e - b));
    // Only plain decimal notation: sign, digits, one point, an exponent.
    for (char c : trimmed) {
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
              c == 'e' || c == 'E')) {
            raise(kTypeMismatch);
        }
    }
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(trimmed.c_str(), &end);
    if (end != trimmed.c_str() + trimmed.size() || end == trimmed.c_str()) {
        raise(kTypeMismatch);
    }
    if (errno == ERANGE && std::isinf(v)) {
        raise(kOverflow);
    }
    return v;
}

Int16 textToInt16(std::string_view text) {
    return toInt16(textToDouble(text));
}
Int32 textToInt32(std::string_view text) {
    return toInt32(textToDouble(text));
}

double checkedDivide(double a, double b) {
    if (b == 0.0) {
        raise(kDivisionByZero);
    }
    return checkFinite(a / b);
}

double checkFinite(double x) {
    if (std::isnan(x)) {
        raise(kInvalidProcedureCall);
    }
    if (std::isinf(x)) {
        raise(kOverflow);
    }
    return x;
}

}  // namespace rt
