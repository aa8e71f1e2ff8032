#pragma once
// The system's proxy for an address, for the automatic proxy modes: the
// user's Internet settings (WinHttpGetIEProxyConfigForCurrentUser), with
// automatic detection or a configuration script resolved for the address by
// WinHttpGetProxyForUrl; none when nothing is set or the script names none.

#include <string>

namespace skv {

struct WindowsSystemProxy {
    bool direct = true;
    std::wstring proxy;   // WinHTTP's proxy list ("host:port", ...) when not direct
    std::wstring bypass;  // the hosts that go without it
};

// `session` is the WinHTTP session handle the script runs in.
WindowsSystemProxy findWindowsSystemProxy(void* session, const std::wstring& url);

}  // namespace skv
