#pragma once
// The desktop session on Windows: whether Explorer's taskbar (and with it
// the notification area) runs, starting Skyvane Settings
// (skyvane-settings.exe beside this program) and commands run from the
// hidden window's message loop, at once or after a delay (a one-shot
// WM_TIMER each).

#include <filesystem>
#include <map>

#include "skv/app/program_ports.h"
#include "skv/platform/windows/win32/hidden_window.h"

namespace skv {

class Win32DesktopSession : public DesktopSession {
  public:
    Win32DesktopSession(HiddenWindow& window, std::filesystem::path programFolder);
    ~Win32DesktopSession() override;
    Win32DesktopSession(const Win32DesktopSession&) = delete;
    Win32DesktopSession& operator=(const Win32DesktopSession&) = delete;
    bool trayHostPresent() override;
    LaunchReport startSettings() override;
    void later(std::function<void()> command) override { window_.later(std::move(command)); }
    void after(int milliseconds, std::function<void()> command) override;

  private:
    HiddenWindow& window_;
    std::filesystem::path programFolder_;
    // Delayed commands by their timer's id.
    std::map<UINT_PTR, std::function<void()>> delayed_;
    UINT_PTR nextTimerId_;
};

}  // namespace skv
