#pragma once
// Index keys in the General sort order, as the Jet engine writes them into
// index entries: per key column a flag byte (7F a value, 00 Null; inverted
// for a descending column), then the value's code bytes. Text gets one code
// byte a character and a terminator: 00 in Jet 3 (General 97), 01 00 in
// Jet 4 (General legacy). Only plain characters are encoded, whose codes
// were checked against stored entries: letters, digits, blank and full stop
// (the hyphen and apostrophe carry extra codes after the text).

#include <cstdint>
#include <optional>
#include <string>

namespace dbengine::jet {

// The key bytes of a text value; nullopt when a character is not plain.
std::optional<std::string> generalTextKey(const std::u16string& text, bool jet3, bool ascending);

// The key bytes of a whole number stored in `bytes` bytes (2 or 4): big
// endian with the sign bit inverted, so that keys sort as numbers.
std::string integerKey(std::int64_t value, int bytes, bool ascending);

// The key bytes of a Null value.
std::string nullKey(bool ascending);

}  // namespace dbengine::jet
