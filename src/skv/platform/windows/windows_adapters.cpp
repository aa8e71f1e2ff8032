#include "skv/platform/windows/windows_adapters.h"

#include "skv/platform/windows/dpapi_password_protector.h"
#include "skv/platform/windows/win32/hidden_window.h"
#include "skv/platform/windows/win32/win32_desktop_session.h"
#include "skv/platform/windows/win32/win32_dialogs.h"
#include "skv/platform/windows/win32/win32_event_pump.h"
#include "skv/platform/windows/win32/win32_saturl_dialog.h"
#include "skv/platform/windows/win32/win32_tray_icon.h"
#include "skv/platform/windows/win32/win32_update_timer.h"
#include "skv/platform/windows/windows_app_folder.h"
#include "skv/platform/windows/windows_clock.h"
#include "skv/platform/windows/windows_desktop_notifier.h"
#include "skv/platform/windows/windows_desktop_wallpaper.h"
#include "skv/platform/windows/windows_instance_lock.h"
#include "skv/platform/windows/windows_memory_releaser.h"
#include "skv/platform/windows/windows_process_folders.h"
#include "skv/platform/windows/windows_program_end.h"
#include "skv/platform/windows/windows_timezone.h"

namespace skv {

struct WindowsAdapters::Parts {
    explicit Parts(ProvidedAdapters given)
        : provided(given),
          dialogs(window.handle()),
          timer(window),
          tray(window),
          saturl(window.handle()),
          session(window, windowsProgramFolder()) {}

    ProvidedAdapters provided;
    HiddenWindow window;
    WindowsClock clock;
    Win32Dialogs dialogs;
    Win32EventPump pump;
    Win32UpdateTimer timer;
    Win32TrayIcon tray;
    Win32SatUrlDialog saturl;
    WindowsProcessFolders folders;
    DpapiPasswordProtector protector;
    WindowsProgramEnd end;
    WindowsDesktopWallpaper wallpaper;
    WindowsInstanceLock lock;
    WindowsAppFolder appFolder;
    WindowsTimeZone zone;
    Win32DesktopSession session;
    WindowsMemoryReleaser memory;
    WindowsDesktopNotifier desktopNotifier;
};

WindowsAdapters::WindowsAdapters(ProvidedAdapters provided)
    : parts_(std::make_unique<Parts>(provided)) {}

WindowsAdapters::~WindowsAdapters() = default;

ProgramAdapters WindowsAdapters::ports() {
    Parts& p = *parts_;
    return {p.tray,
            p.tray,
            p.timer,
            p.dialogs,
            p.folders,
            p.protector,
            p.end,
            p.pump,
            p.clock,
            windowsDateTimeSeparators(),
            p.provided.http,
            p.provided.lookup,
            p.provided.pictures,
            p.wallpaper,
            p.saturl,
            p.lock,
            p.appFolder,
            p.zone,
            p.session,
            p.memory,
            p.desktopNotifier};
}

HiddenWindow& WindowsAdapters::window() {
    return parts_->window;
}

Win32TrayIcon& WindowsAdapters::trayIcon() {
    return parts_->tray;
}

Win32UpdateTimer& WindowsAdapters::timer1() {
    return parts_->timer;
}

std::unique_ptr<WindowsAdapters> makeWindowsAdapters(ProvidedAdapters provided) {
    return std::make_unique<WindowsAdapters>(provided);
}

}  // namespace skv
