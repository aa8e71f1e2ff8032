#pragma once
// A small JSON reader for the data files the program ships (the picture
// catalogue). The text may come from anywhere, so nesting depth and the
// number of values are bounded, and every fault is an answer, never a crash.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/outcome.h"

namespace skv::json {

struct Value;
using Array = std::vector<Value>;
// Keys in order of first appearance do not matter here; a repeated key keeps
// its last value.
using Object = std::map<std::string, Value>;

struct Value {
    std::variant<std::monostate, bool, double, std::string, std::shared_ptr<Array>,
                 std::shared_ptr<Object>>
        v;

    bool isNull() const { return v.index() == 0; }
    const bool* asBool() const { return std::get_if<bool>(&v); }
    const double* asNumber() const { return std::get_if<double>(&v); }
    const std::string* asString() const { return std::get_if<std::string>(&v); }
    const Array* asArray() const;
    const Object* asObject() const;
    // The member of an object, or nullptr (also when this is not an object).
    const Value* member(const std::string& key) const;
};

struct Limits {
    std::size_t maxDepth = 32;
    std::size_t maxValues = 100000;
};

// Reads one JSON text (RFC 8259): a value surrounded by white space only.
// On failure, why it is not JSON, with the byte offset.
rt::Result<Value> parse(const std::string& text, Limits limits = {});

}  // namespace skv::json
