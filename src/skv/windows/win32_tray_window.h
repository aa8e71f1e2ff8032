#pragma once
// The hidden main window skvfrm of skv's Win32 shell: it builds the
// platform's adapters and the program object and forwards Timer1's ticks,
// the tray menu's commands, the end of the session and the end of the
// message loop to it. It decides nothing itself and is never shown.

#include <memory>
#include <string>

#include "skv/app/skv_program.h"
#include "skv/platform/windows/windows_adapters.h"
#include "skv/windows/tray_menu.h"

namespace skv {

class Win32TrayWindow {
  public:
    // provided: the adapters Windows does not make itself yet.
    explicit Win32TrayWindow(ProvidedAdapters provided);
    ~Win32TrayWindow();
    Win32TrayWindow(const Win32TrayWindow&) = delete;
    Win32TrayWindow& operator=(const Win32TrayWindow&) = delete;

    SkvProgram& program() { return *program_; }
    WindowsAdapters& adapters() { return *adapters_; }
    TrayMenu& mnutray() { return mnutray_; }
    // The caption of the progress label lblProgress (never shown).
    const std::string& lblProgress() const { return lblProgress_; }

    // The message loop until WM_QUIT, then the unload event; the quit code.
    int run();

  private:
    void showTrayMenu();

    std::string lblProgress_ = "Progress";
    std::unique_ptr<WindowsAdapters> adapters_;
    std::unique_ptr<SkvProgram> program_;
    TrayMenu mnutray_;
};

}  // namespace skv
