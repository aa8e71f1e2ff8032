// Conversions of field values the way the runtime converts a variant:
// Null raises 94, a text that is not a number 13, a value out of range 6.

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "dbengine.h"
#include "runtime/numeric.h"
#include "runtime/runtime_error.h"

namespace dbengine {

std::int16_t toInt16(const Value& v) {
    if (isNull(v))
        rt::raise(rt::kInvalidUseOfNull);
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        if (*i < std::numeric_limits<std::int16_t>::min() ||
            *i > std::numeric_limits<std::int16_t>::max()) {
            rt::raise(rt::kOverflow);
        }
        return static_cast<std::int16_t>(*i);
    }
    if (const auto* d = std::get_if<double>(&v))
        return rt::toInt16(*d);
    return rt::textToInt16(std::get<std::string>(v));
}

float toSingle(const Value& v) {
    if (isNull(v))
        rt::raise(rt::kInvalidUseOfNull);
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return static_cast<float>(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        if (std::isnan(*d))
            return std::numeric_limits<float>::quiet_NaN();
        return static_cast<float>(rt::single(*d));
    }
    return static_cast<float>(rt::single(rt::textToDouble(std::get<std::string>(v))));
}

std::string toText(const Value& v) {
    if (isNull(v))
        rt::raise(rt::kInvalidUseOfNull);
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    char buf[64];
    std::to_chars_result r{};
    if (const auto* i = std::get_if<std::int64_t>(&v)) {
        r = std::to_chars(buf, buf + sizeof buf, *i);
    } else {
        const double d = std::get<double>(v);
        // Single columns arrive widened to double: show them with the digits
        // of a single (27.95, not 27.950000762939453).
        const float f = static_cast<float>(d);
        if (std::isfinite(d) && static_cast<double>(f) == d) {
            r = std::to_chars(buf, buf + sizeof buf, f);
        } else {
            r = std::to_chars(buf, buf + sizeof buf, d);
        }
    }
    return std::string(buf, r.ptr);
}

}  // namespace dbengine
