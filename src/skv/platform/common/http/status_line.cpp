#include "skv/platform/common/http/status_line.h"

#include "skv/core/outside_text.h"

namespace skv {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimBlanks(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Cuts a text to at most max bytes without leaving half a UTF-8 character.
std::string_view cutAtCharacter(std::string_view text, std::size_t max) {
    if (text.size() <= max)
        return text;
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

StatusLine parseStatusLine(std::string_view line) {
    StatusLine result;
    const std::size_t codeStart = line.find(' ');
    if (codeStart == std::string_view::npos)
        return result;
    const std::string_view rest = line.substr(codeStart + 1);
    // Three digits, the first not 0, then a blank or the end of the line.
    if (rest.size() < 3 || rest[0] < '1' || rest[0] > '9' || !isDigit(rest[1]) ||
        !isDigit(rest[2]) ||
        (rest.size() > 3 && rest[3] != ' ' && rest[3] != '\r' && rest[3] != '\n'))
        return result;
    result.status = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
    if (rest.size() > 4) {
        // Trimmed before control characters are blanked, so a control character
        // at the end still shows as a blank, as the reason always has.
        result.reason =
            blankControlCharacters(cutAtCharacter(trimBlanks(rest.substr(4)), kMaxReasonBytes));
    }
    return result;
}

}  // namespace skv
