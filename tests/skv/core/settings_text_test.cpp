// Settings text: which stored bytes are UTF-8, how the others are shown, and
// which characters never reach the settings file.

#include "skv/core/settings_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SettingsText, Utf8IsRecognisedAndEverythingElseIsNot) {
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"http://h/plain.gif", true},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8c\x8d", true},
        {"caf\xe9", false},           // Windows-1252 é
        {"\xc3", false},              // cut short
        {"\xe2\x82", false},          // cut short
        {"\xc0\xaf", false},          // overlong "/"
        {"\xed\xa0\x80", false},      // UTF-16 surrogate
        {"\xf4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\x80", false},              // lone continuation byte
        {"\xff", false},
    };
    for (const auto& [bytes, utf8] : cases) {
        EXPECT_EQ(skv::isValidUtf8(bytes), utf8) << testing::PrintToString(bytes);
    }
}

TEST(SettingsText, BytesThatAreNotUtf8AreShownAsWindows1252) {
    EXPECT_EQ(skv::shownSettingText("caf\xe9"), "caf\xc3\xa9");
    EXPECT_EQ(skv::shownSettingText("\x80\x8a\x92\x9f\xa0\xff"),
              "\xe2\x82\xac\xc5\xa0\xe2\x80\x99\xc5\xb8\xc2\xa0\xc3\xbf");
    // Bytes the code page leaves unassigned stand for the same code point.
    EXPECT_EQ(skv::utf8FromWindows1252("\x81\x8d\x8f\x90\x9d"),
              "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d");
    // UTF-8 is shown as it is, also when it looks like Windows-1252 text.
    EXPECT_EQ(skv::shownSettingText("caf\xc3\xa9"), "caf\xc3\xa9");
}

TEST(SettingsText, ControlCharactersAreLeftOut) {
    EXPECT_EQ(skv::withoutControlCharacters("a\r\nb\tc\x7f"
                                            "d\x01\x1f e"),
              "abcd e");
    // Bytes of UTF-8 and Windows-1252 text stay.
    EXPECT_EQ(skv::withoutControlCharacters("caf\xc3\xa9\xe9\x85"), "caf\xc3\xa9\xe9\x85");
}

}  // namespace
