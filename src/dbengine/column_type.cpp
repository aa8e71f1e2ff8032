#include "column_type.h"

#include <cmath>
#include <cstdlib>

#include "errors.h"
#include "runtime/numeric.h"
#include "runtime/runtime_error.h"
#include "runtime/text.h"

namespace dbengine {

namespace {

constexpr std::int32_t kErrConversion = 3421;

std::size_t utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80)
            ++n;
    }
    return n;
}

template <typename Convert>
auto converted(Convert convert, const std::string& column) {
    try {
        return convert();
    } catch (const rt::RuntimeError& e) {
        if (e.number() == rt::kOverflow) {
            fail(rt::kOverflow,
                 "Overflow: the value does not fit the column " + quoted(column) + ".");
        }
        fail(kErrConversion, "Data type conversion error: the value does not suit the column " +
                                 quoted(column) + ".");
    }
}

}  // namespace

ColumnType columnTypeFromDeclared(const std::string& declared) {
    const std::string up = rt::ucase(declared);
    ColumnType t;
    if (up.find("CHAR") != std::string::npos || up.find("TEXT") != std::string::npos) {
        t.kind = ColumnType::Text;
        const auto open = up.find('(');
        if (open != std::string::npos)
            t.textLimit = std::atoi(up.c_str() + open + 1);
    } else if (up.find("SMALLINT") != std::string::npos || up.find("SHORT") != std::string::npos) {
        t.kind = ColumnType::Int16;
    } else if (up.find("BIT") != std::string::npos || up.find("BOOL") != std::string::npos) {
        t.kind = ColumnType::Boolean;
    } else if (up.find("INT") != std::string::npos || up.find("LONG") != std::string::npos) {
        t.kind = ColumnType::Int32;
    } else if (up.find("SINGLE") != std::string::npos || up.find("REAL") != std::string::npos) {
        t.kind = ColumnType::Single;
    } else if (up.find("DOUB") != std::string::npos || up.find("FLOA") != std::string::npos) {
        t.kind = ColumnType::Double;
    }
    return t;
}

Value valueForColumn(const ColumnType& type, const Value& value, const std::string& column) {
    if (isNull(value))
        return value;
    switch (type.kind) {
        case ColumnType::Any:
            return value;
        case ColumnType::Text: {
            std::string text = toText(value);
            if (type.textLimit > 0 && utf8Length(text) > static_cast<std::size_t>(type.textLimit)) {
                fail(kErrFieldTooSmall, "The field " + quoted(column) +
                                            " is too small to accept the amount of data (at most " +
                                            std::to_string(type.textLimit) + " characters).");
            }
            return text;
        }
        case ColumnType::Int16:
            return static_cast<std::int64_t>(converted([&] { return toInt16(value); }, column));
        case ColumnType::Int32:
            return static_cast<std::int64_t>(converted(
                [&]() -> std::int32_t {
                    if (const auto* s = std::get_if<std::string>(&value))
                        return rt::textToInt32(*s);
                    if (const auto* i = std::get_if<std::int64_t>(&value)) {
                        return rt::toInt32(static_cast<double>(*i));
                    }
                    return rt::toInt32(std::get<double>(value));
                },
                column));
        case ColumnType::Boolean:
            return static_cast<std::int64_t>(
                converted([&] { return toSingle(value) != 0.0f ? -1 : 0; }, column));
        case ColumnType::Single:
            return static_cast<double>(converted([&] { return toSingle(value); }, column));
        case ColumnType::Double:
            return converted(
                [&]() -> double {
                    if (const auto* s = std::get_if<std::string>(&value))
                        return rt::textToDouble(*s);
                    if (const auto* i = std::get_if<std::int64_t>(&value))
                        return static_cast<double>(*i);
                    return std::get<double>(value);
                },
                column);
    }
    return value;
}

}  // namespace dbengine
