#include "skv/platform/windows/http/windows_system_proxy.h"

#include <windows.h>
#include <winhttp.h>

namespace skv {

namespace {

std::wstring takeGlobal(LPWSTR text) {
    std::wstring result = text != nullptr ? std::wstring(text) : std::wstring();
    if (text != nullptr)
        ::GlobalFree(text);
    return result;
}

}  // namespace

WindowsSystemProxy findWindowsSystemProxy(void* session, const std::wstring& url) {
    WindowsSystemProxy result;
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings{};
    if (!::WinHttpGetIEProxyConfigForCurrentUser(&settings))
        return result;
    const bool autoDetect = settings.fAutoDetect != FALSE;
    const std::wstring script = takeGlobal(settings.lpszAutoConfigUrl);
    const std::wstring named = takeGlobal(settings.lpszProxy);
    const std::wstring namedBypass = takeGlobal(settings.lpszProxyBypass);
    if (autoDetect || !script.empty()) {
        WINHTTP_AUTOPROXY_OPTIONS options{};
        if (autoDetect) {
            options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
            options.dwAutoDetectFlags =
                WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
        }
        if (!script.empty()) {
            options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
            options.lpszAutoConfigUrl = script.c_str();
        }
        options.fAutoLogonIfChallenged = TRUE;
        WINHTTP_PROXY_INFO info{};
        if (::WinHttpGetProxyForUrl(static_cast<HINTERNET>(session), url.c_str(), &options,
                                    &info)) {
            std::wstring proxy = takeGlobal(info.lpszProxy);
            std::wstring bypass = takeGlobal(info.lpszProxyBypass);
            if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && !proxy.empty()) {
                result.direct = false;
                result.proxy = std::move(proxy);
                result.bypass = std::move(bypass);
            }
            return result;
        }
        // No script found or it failed: the settings named by hand still count.
    }
    if (!named.empty()) {
        result.direct = false;
        result.proxy = named;
        result.bypass = namedBypass;
    }
    return result;
}

}  // namespace skv
