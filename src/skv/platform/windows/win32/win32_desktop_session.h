#pragma once
// The desktop session on Windows: whether Explorer's taskbar (and with it
// the notification area) runs, starting Skyvane Settings
// (skyvane-settings.exe beside this program) and commands run from the
// hidden window's message loop.

#include <filesystem>

#include "skv/app/program_ports.h"
#include "skv/platform/windows/win32/hidden_window.h"

namespace skv {

class Win32DesktopSession : public DesktopSession {
  public:
    Win32DesktopSession(HiddenWindow& window, std::filesystem::path programFolder)
        : window_(window), programFolder_(std::move(programFolder)) {}
    bool trayHostPresent() override;
    LaunchReport startSettings() override;
    void later(std::function<void()> command) override { window_.later(std::move(command)); }

  private:
    HiddenWindow& window_;
    std::filesystem::path programFolder_;
};

}  // namespace skv
