#include "skv/platform/windows/windows_clock.h"

#include <windows.h>

#include <cwctype>
#include <string>

#include "skv/platform/windows/wide_text.h"

namespace skv {

namespace {

std::string firstSeparator(LCTYPE item, const char* fallback) {
    wchar_t format[100] = {};
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, format, 100) == 0)
        return fallback;
    bool quoted = false;
    for (const wchar_t* c = format; *c != L'\0'; ++c) {
        if (*c == L'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || std::iswalpha(*c) || std::iswspace(*c))
            continue;
        return utf8FromWide(std::wstring_view(c, 1));
    }
    return fallback;
}

}  // namespace

LocalDateTime WindowsClock::now() const {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

std::uint32_t WindowsClock::tickCount() const {
    return static_cast<std::uint32_t>(::GetTickCount64());
}

DateTimeSeparators windowsDateTimeSeparators() {
    return {firstSeparator(LOCALE_SSHORTDATE, "/"), firstSeparator(LOCALE_STIMEFORMAT, ":")};
}

}  // namespace skv
