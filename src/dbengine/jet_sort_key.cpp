#include "jet_sort_key.h"

#include <array>

namespace dbengine::jet {

namespace {

constexpr unsigned char kValueFlag = 0x7F;
constexpr unsigned char kNullFlag = 0x00;

// General 97 codes of the printable ASCII characters 0x20..0x7E.
constexpr std::array<unsigned char, 95> kGeneral97 = {
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20,                                                        // blank .. '/'
    0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,  // '0' .. '9'
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,                    // ':' .. '@'
    0x60, 0x61, 0x62, 0x64, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F, 0x70, 0x72,
    0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E,  // 'A' .. 'Z'
    0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D,                                // '[' .. '`'
    0x60, 0x61, 0x62, 0x64, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F, 0x70, 0x72,
    0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E,  // 'a' .. 'z'
    0x2E, 0x2F, 0x30, 0x31};                                           // '{' .. '~'

// General legacy (Jet 4) codes of the letters 'A'..'Z' (either case).
constexpr std::array<unsigned char, 26> kLegacyLetters = {
    0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59, 0x5B, 0x5C, 0x5E, 0x60,
    0x62, 0x64, 0x66, 0x68, 0x69, 0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78};

std::optional<unsigned char> general97Code(char16_t c) {
    // Only letters, digits, blank and full stop: some punctuation ("?",
    // the apostrophe, the hyphen) is coded otherwise by the real engine.
    const bool plain = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'a' && c <= u'z') || c == u' ' || c == u'.';
    if (!plain)
        return std::nullopt;
    return kGeneral97[c - 0x20];
}

std::optional<unsigned char> legacyCode(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return kLegacyLetters[c - u'A'];
    if (c >= u'a' && c <= u'z')
        return kLegacyLetters[c - u'a'];
    if (c >= u'0' && c <= u'9')
        return static_cast<unsigned char>(0x36 + 2 * (c - u'0'));
    if (c == u' ')
        return 0x07;
    if (c == u'.')
        return 0x1C;
    return std::nullopt;
}

void invert(std::string& s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i) s[i] = static_cast<char>(~s[i]);
}

}  // namespace

std::optional<std::string> generalTextKey(const std::u16string& text, bool jet3, bool ascending) {
    std::string key(1, static_cast<char>(kValueFlag));
    for (char16_t c : text) {
        const auto code = jet3 ? general97Code(c) : legacyCode(c);
        if (!code)
            return std::nullopt;
        key.push_back(static_cast<char>(*code));
    }
    if (!jet3)
        key.push_back('\x01');
    key.push_back('\x00');
    if (!ascending) {
        key[0] = static_cast<char>(~kValueFlag);
        invert(key, 1);
    }
    return key;
}

std::string integerKey(std::int64_t value, int bytes, bool ascending) {
    std::string key(1, static_cast<char>(ascending ? kValueFlag : ~kValueFlag));
    const auto v = static_cast<std::uint64_t>(value);
    for (int i = bytes - 1; i >= 0; --i) key.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    key[1] = static_cast<char>(key[1] ^ 0x80);
    if (!ascending)
        invert(key, 1);
    return key;
}

std::string nullKey(bool ascending) {
    return std::string(1, static_cast<char>(ascending ? kNullFlag : ~kNullFlag));
}

}  // namespace dbengine::jet
