// Jet text and decimal values as the reader turns them into text: the
// stored forms the sample files do not all hold.

#include "dbengine/jet_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dbengine/jet_decimal.h"

namespace {

using dbengine::jet::codePageText;
using dbengine::jet::decimalText;
using dbengine::jet::jet4Text;

std::vector<unsigned char> bytes(std::initializer_list<int> list) {
    std::vector<unsigned char> out;
    for (int b : list) out.push_back(static_cast<unsigned char>(b));
    return out;
}

TEST(JetText, Jet4PlainAndCompressedForms) {
    struct Case {
        const char* label;
        std::vector<unsigned char> stored;
        std::string text;
    };
    const Case cases[] = {
        {"plain UCS-2", bytes({'M', 0, 0xFC, 0, 'r', 0}), "M\u00fcr"},
        {"compressed", bytes({0xFF, 0xFE, 'D', 'a', 'd', 'e'}), "Dade"},
        {"compressed, then two-byte, then compressed again",
         bytes({0xFF, 0xFE, 'a', 0, 0x1C, 0x04, 0x38, 0x04, 0, 'b'}), "a\u041c\u0438b"},
        {"a surrogate pair", bytes({0x3D, 0xD8, 0x00, 0xDE}), "\U0001F600"},
        {"an unpaired surrogate", bytes({0x3D, 0xD8, 'x', 0}), "\uFFFDx"},
        {"an odd last byte", bytes({'a', 0, 'b'}), "a\uFFFD"},
        {"an odd last byte in two-byte mode", bytes({0xFF, 0xFE, 0, 'b'}), "\uFFFD"},
        {"empty compressed text", bytes({0xFF, 0xFE}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(jet4Text(c.stored.data(), c.stored.size()), c.text);
    }
}

TEST(JetText, Jet3CodePages) {
    struct Case {
        const char* label;
        std::vector<unsigned char> stored;
        unsigned codePage;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"ASCII", bytes({'D', 'a', 'd', 'e'}), 1252, "Dade"},
        {"Windows-1252 letters and the euro sign", bytes({0xE9, 0xDF, 0x80}), 1252,
         "\u00e9\u00df\u20ac"},
        {"a byte Windows-1252 leaves undefined", bytes({'A', 0x81, 'A'}), 1252, "A\uFFFDA"},
        {"Windows-1251", bytes({0xCC, 0xE8, 0xF0}), 1251, "\u041c\u0438\u0440"},
        {"Windows-1250", bytes({0x8A, 0xE8}), 1250, "\u0160\u010d"},
        {"ASCII in a code page without a table", bytes({'O', 'K'}), 932, "OK"},
        {"other text in a code page without a table", bytes({0x82, 0xA0}), 932, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(codePageText(c.stored.data(), c.stored.size(), c.codePage), c.text);
    }
}

TEST(JetDecimal, StoredDecimalsAsText) {
    // Sign byte, then four little-endian 32-bit words, the most significant first.
    auto stored = [](bool negative, unsigned long long high, unsigned long long low) {
        std::vector<unsigned char> out(17, 0);
        out[0] = negative ? 0x80 : 0x00;
        const unsigned long long words[4] = {high >> 32, high & 0xFFFFFFFF, low >> 32,
                                             low & 0xFFFFFFFF};
        for (int w = 0; w < 4; ++w) {
            for (int b = 0; b < 4; ++b)
                out[1 + 4 * w + b] = static_cast<unsigned char>(words[w] >> (8 * b));
        }
        return out;
    };
    struct Case {
        std::vector<unsigned char> stored;
        int scale;
        const char* text;
    };
    const Case cases[] = {
        {stored(false, 0, 1234), 2, "12.34"},
        {stored(true, 0, 1234), 2, "-12.34"},
        {stored(false, 0, 5), 3, "0.005"},
        {stored(false, 0, 1250), 2, "12.50"},
        {stored(false, 0, 86), 0, "86"},
        {stored(true, 0, 0), 2, "0.00"},
        {stored(false, 0, 0x100000000ULL), 0, "4294967296"},
        // 10^28 - 1, the largest value a Jet decimal column holds.
        {stored(false, 0x204FCE5EULL, 0x3E2502610FFFFFFFULL), 0, "9999999999999999999999999999"},
        {stored(false, 0, 1), 40, "0.0000000000000000000000000001"},  // scale capped at 28
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decimalText(c.stored.data(), c.scale), c.text);
    }
}

}  // namespace
