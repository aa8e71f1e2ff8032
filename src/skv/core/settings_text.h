#pragma once
// Text of the picture-address settings as the user sees and types it.
//
// The settings file holds bytes. Files written by this program hold UTF-8;
// older ones, written on Windows, may hold Windows-1252 (an "é" as the lone
// byte 0xE9). Such a value is shown decoded as Windows-1252, and written back
// byte for byte as long as the user does not change it; a value the user
// changes is stored as UTF-8.

#include <string>
#include <string_view>

namespace skv {

bool isValidUtf8(std::string_view bytes);

// Each byte as the Windows-1252 character it stands for, in UTF-8. The five
// bytes that code page leaves unassigned stand for the code points of the
// same value, as Windows decodes them.
std::string utf8FromWindows1252(std::string_view bytes);

// The stored value as UTF-8 text to show: itself when it is UTF-8, else read
// as Windows-1252.
std::string shownSettingText(std::string_view stored);

// The text without CR, LF, tab and the other control characters (below 0x20,
// and 0x7F), none of which belongs in an address, user id or password and
// none of which the settings file can hold.
std::string withoutControlCharacters(std::string_view text);

}  // namespace skv
