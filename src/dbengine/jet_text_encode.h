#pragma once
// Text from the engine's callers (UTF-8) in the form a Jet file stores it:
// Jet 4 as UCS-2, Jet 3 as one byte a character in code page 1252.

#include <optional>
#include <string>

namespace dbengine::jet {

// The characters of a UTF-8 text (BMP only); nullopt when it is not valid
// UTF-8 or holds a character beyond the BMP.
std::optional<std::u16string> utf16FromUtf8(const std::string& text);

// Jet 3 bytes of a text; nullopt when a character is not in code page 1252
// (or, for another code page, when it is not ASCII).
std::optional<std::string> jet3FromText(const std::u16string& text, unsigned codePage);
std::string jet4FromText(const std::u16string& text);

}  // namespace dbengine::jet
