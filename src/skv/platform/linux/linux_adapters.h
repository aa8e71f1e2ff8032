#pragma once
// The factory of skv's adapters on Linux: it makes and owns every adapter
// the program object runs on (Qt's boxes, event pump, tray icon, timer,
// address dialog and picture decoding; the desktop's notifications over
// D-Bus; POSIX folders, lock, control socket and program end; libsodium's
// sealed passwords; libcurl; the resolver; the system time zone;
// the desktops' wallpaper setters) and hands them over as one bundle. The
// limits file is read here, once, and bounds the HTTP component and the
// picture decoder; so is the view choices file, with the monitors (QScreen)
// and the metered connection (NetworkManager) that size the pictures.

#include <memory>

#include "skv/app/skv_program.h"

class QWidget;

namespace skv {

class QtTrayIcon;
class QtUpdateTimer;

class LinuxAdapters {
  public:
    // window: the hidden main window that owns the tray icon.
    explicit LinuxAdapters(QWidget& window);
    ~LinuxAdapters();
    LinuxAdapters(const LinuxAdapters&) = delete;
    LinuxAdapters& operator=(const LinuxAdapters&) = delete;

    // The bundle for the program object; valid while this object lives.
    ProgramAdapters ports();
    // The monitors, the metered connection and the view choices file.
    PictureSizingAdapters sizing();
    // What the shell connects to: the tray's menu requests, the timer's ticks.
    QtTrayIcon& trayIcon();
    QtUpdateTimer& timer1();
    // Where other programs of the user reach skv (offered to the program).
    ControlChannel& controlChannel();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

std::unique_ptr<LinuxAdapters> makeLinuxAdapters(QWidget& window);

}  // namespace skv
