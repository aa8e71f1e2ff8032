/*
 * Converts between bytes and padded base64 by packing three bytes into a 24-bit number and cutting
 * it into four 6-bit values, or the reverse. Decoding accepts one spelling per byte sequence and
 * rejects everything else, line breaks and blanks included.
 */
#include "skv/core/base64.h"

#include <array>
#include <cstdint>

namespace skv {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu". The casts keep
        // bytes above 0x7F from being sign-extended into their neighbours.
        const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16 |
                                static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                static_cast<std::uint8_t>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The absent bytes count as zero: "Ma" becomes "TWE=" and "M" becomes "TQ==".
        std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding is counted in the last group only; an "=" in an earlier one fails in sextet.
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        // One "=" must be the fourth character, so "TW=u" is refused.
        if (padding == 1 && text[i + 2] == '=')
            return std::nullopt;
        std::array<int, 4> s{};
        for (int k = 0; k < 4 - padding; ++k) {
            s[k] = sextet(text[i + k]);
            if (s[k] < 0)
                return std::nullopt;
        }
        const std::uint32_t v = s[0] << 18 | s[1] << 12 | s[2] << 6 | s[3];
        out += static_cast<char>(v >> 16 & 0xFF);
        if (padding < 2)
            out += static_cast<char>(v >> 8 & 0xFF);
        if (padding < 1)
            out += static_cast<char>(v & 0xFF);
        // Bits that the padding leaves unused must be zero in canonical text.
        if ((padding == 1 && (v & 0xFF) != 0) || (padding == 2 && (v & 0xFFFF) != 0)) {
            // "TR==" gives 0x4D1000, whose low 16 bits are not zero, so it is refused although its
            // first byte is the "M" of "TQ==".
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace skv
