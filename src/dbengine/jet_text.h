#pragma once
// Text as Jet files store it, turned into UTF-8: Jet 4 keeps UCS-2
// (UTF-16LE), either plain or in its compressed form; Jet 3 keeps one byte a
// character in the database's code page.

#include <cstddef>
#include <optional>
#include <string>

namespace dbengine::jet {

// Jet 4 text. The compressed form starts with FF FE; after it each byte is
// one character below U+0100, until a zero byte switches to two-byte
// characters (and the next zero byte back). Unpaired surrogates and an odd
// last byte become U+FFFD.
std::string jet4Text(const unsigned char* bytes, std::size_t n);

// Jet 3 text in the given code page; nothing when it holds a byte above
// 0x7F and the code page is one this engine has no table for.
std::optional<std::string> codePageText(const unsigned char* bytes, std::size_t n,
                                        unsigned codePage);

}  // namespace dbengine::jet
