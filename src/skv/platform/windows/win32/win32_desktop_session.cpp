/*
 * Runs delayed commands off WM_TIMER, looks for the taskbar and starts the settings program.
 * after() files a command under a fresh timer id, and the listener added in the constructor finds
 * it by that id when the timer fires. The destructor stops the timers still pending, so their
 * commands are dropped.
 */
#include "skv/platform/windows/win32/win32_desktop_session.h"

#include "skv/platform/windows/wide_text.h"

namespace skv {

namespace {

// Above the update timer's id (1), so the two never meet.
constexpr UINT_PTR kFirstDelayedTimerId = 0x100;

}  // namespace

Win32DesktopSession::Win32DesktopSession(HiddenWindow& window, std::filesystem::path programFolder)
    : window_(window),
      programFolder_(std::move(programFolder)),
      nextTimerId_(kFirstDelayedTimerId) {
    window_.listen([this](UINT message, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_TIMER)
            return std::nullopt;
        const auto found = delayed_.find(w);
        // Another listener's timer, such as the tray icon's retry timer with id 2, is passed on.
        if (found == delayed_.end())
            return std::nullopt;
        ::KillTimer(window_.handle(), w);
        // Moved out and erased before the call, since the command may itself call after() and
        // change the map.
        std::function<void()> command = std::move(found->second);
        delayed_.erase(found);
        command();
        return 0;
    });
}

Win32DesktopSession::~Win32DesktopSession() {
    for (const auto& [id, command] : delayed_) ::KillTimer(window_.handle(), id);
}

void Win32DesktopSession::after(int milliseconds, std::function<void()> command) {
    const UINT_PTR id = nextTimerId_++;
    delayed_.emplace(id, std::move(command));
    ::SetTimer(window_.handle(), id, static_cast<UINT>(milliseconds > 0 ? milliseconds : 1),
               nullptr);
}

bool Win32DesktopSession::trayHostPresent() {
    return ::FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

LaunchReport Win32DesktopSession::startSettings() {
    const std::filesystem::path program = programFolder_ / L"skyvane-settings.exe";
    // CreateProcessW may write into its command line, hence a string of our own; the quotes keep a
    // folder name with spaces in one argument.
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
