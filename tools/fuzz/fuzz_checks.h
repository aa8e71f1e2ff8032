#pragma once
// What every fuzz target asks of a text the program made from outside input:
// plain text, which a log line or a terminal shows as it is. A broken rule
// ends the run with the text, so libFuzzer keeps the input as a crash.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

inline void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

inline void require(bool holds, const char* what, std::string_view text = {}) {
    if (!holds)
        fail(what, text);
}

inline bool hasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

inline void requirePlainText(std::string_view text, const char* what) {
    require(!hasControlCharacter(text), what, text);
}

}  // namespace fuzz
