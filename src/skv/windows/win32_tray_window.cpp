#include "skv/windows/win32_tray_window.h"

#include "skv/platform/windows/win32/hidden_window.h"
#include "skv/platform/windows/win32/win32_tray_icon.h"
#include "skv/platform/windows/win32/win32_update_timer.h"

namespace skv {

Win32TrayWindow::Win32TrayWindow(ProvidedAdapters provided)
    : adapters_(makeWindowsAdapters(provided)) {
    program_ = std::make_unique<SkvProgram>(
        adapters_->ports(), [this](const std::string& caption) { lblProgress_ = caption; });
    adapters_->timer1().onTick([this] { program_->onTimerTick(); });
    HiddenWindow& window = adapters_->window();
    adapters_->trayIcon().onMenuRequested([this, &window] {
        // Opened from the message loop, not from inside the tray's message.
        window.later([this] { showTrayMenu(); });
    });
    window.listen([this](UINT message, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        switch (message) {
            case WM_ENDSESSION:
                // The session ends: as "End Skyvane" (shutdown, then the end).
                if (w != FALSE)
                    program_->endSkyvane();
                return 0;
            case WM_CLOSE:
                ::PostQuitMessage(0);
                return 0;
            default:
                return std::nullopt;
        }
    });
}

Win32TrayWindow::~Win32TrayWindow() = default;

int Win32TrayWindow::run() {
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    program_->unload();
    return static_cast<int>(message.wParam);
}

void Win32TrayWindow::showTrayMenu() {
    POINT where{};
    ::GetCursorPos(&where);
    // The menu is modal: the chosen command runs after it has closed.
    if (const auto command = mnutray_.choose(adapters_->window().handle(), where))
        program_->runMenuCommand(*command);
}

}  // namespace skv
