#pragma once
// Text as Jet stores it and as the engine hands it out (UTF-8): Jet 3 keeps
// one byte a character in Windows code page 1252, Jet 4 two (UCS-2), or one
// in its compressed form (FF FE, then runs of one-byte and two-byte
// characters switched by a zero byte).

#include <optional>
#include <string>

namespace dbengine::jet {

std::string textFromJet3(const std::string& raw);
std::string textFromJet4(const std::string& raw);

// The characters of a UTF-8 text (BMP only); nullopt when it is not valid
// UTF-8 or holds a character beyond the BMP.
std::optional<std::u16string> utf16FromUtf8(const std::string& text);

// The stored form of a text; nullopt when a character cannot be stored
// (Jet 3: outside code page 1252).
std::optional<std::string> jet3FromText(const std::u16string& text);
std::string jet4FromText(const std::u16string& text);

}  // namespace dbengine::jet
