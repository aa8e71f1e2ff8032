#include "skv/platform/windows/win32/win32_desktop_session.h"

#include "skv/platform/windows/wide_text.h"

namespace skv {

bool Win32DesktopSession::trayHostPresent() {
    return ::FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

LaunchReport Win32DesktopSession::startSettings() {
    const std::filesystem::path program = programFolder_ / L"skyvane-settings.exe";
    std::wstring commandLine = L"\"" + program.native() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started =
        ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         programFolder_.c_str(), &startup, &process) != FALSE;
    if (started) {
        // Not waited for: only the handles go.
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    return {started, utf8FromPath(program)};
}

}  // namespace skv
