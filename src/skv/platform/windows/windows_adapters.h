#pragma once
// The factory of skv's adapters on Windows: it makes and owns the hidden
// window and every Windows adapter the program object runs on (Win32 boxes,
// message pump, tray icon, timer and session; the clock, time zone, process
// folders, session mutex, program end, heap, DPAPI passwords, wallpaper and
// application folder, the picture-address dialog) and hands them over as
// one bundle. HTTP, host look-up and picture decoding are given to it.

#include <memory>

#include "skv/app/skv_program.h"

namespace skv {

class HiddenWindow;
class Win32TrayIcon;
class Win32UpdateTimer;

struct ProvidedAdapters {
    HttpComponent& http;
    HostLookup& lookup;
    PictureConverter& pictures;
};

class WindowsAdapters {
  public:
    explicit WindowsAdapters(ProvidedAdapters provided);
    ~WindowsAdapters();
    WindowsAdapters(const WindowsAdapters&) = delete;
    WindowsAdapters& operator=(const WindowsAdapters&) = delete;

    // The bundle for the program object; valid while this object lives.
    ProgramAdapters ports();
    // What the shell connects to: the window, the tray's menu requests, the
    // timer's ticks.
    HiddenWindow& window();
    Win32TrayIcon& trayIcon();
    Win32UpdateTimer& timer1();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

std::unique_ptr<WindowsAdapters> makeWindowsAdapters(ProvidedAdapters provided);

}  // namespace skv
