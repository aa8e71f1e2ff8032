#pragma once
// What the program object needs from the process and the desktop beyond the
// ports of its parts: the single-instance lock (skv's end of the instance
// channel, instance_channel.h), the application folder, the tray's
// notification, the desktop's own notification (for a session without a
// notification area), the desktop session (tray host, Skyvane Settings, the
// event loop and its delayed commands), the wallpaper with its notices and
// leftovers, and the heap. Each has an adapter made by the platform's
// factory and a fake in the tests.

#include <functional>
#include <string>
#include <vector>

#include "skv/app/instance_channel.h"
#include "skv/app/update/update_ports.h"

namespace skv {

struct AppFolderReport {
    std::string appPath;
    // The user's own copy of an installed copy is in use.
    bool perUser = false;
    // Sentences for stderr: what was refused or could not be done.
    std::vector<std::string> problems;
};

// Chooses (and for an installed copy fills) the application folder.
class AppFolderChooser {
  public:
    virtual ~AppFolderChooser() = default;
    virtual AppFolderReport choose() = 0;
};

// A notification from the tray icon.
class TrayNotifier {
  public:
    virtual ~TrayNotifier() = default;
    // Clicking the notification runs `clicked` (once).
    virtual void notify(const std::string& title, const std::string& text,
                        std::function<void()> clicked) = 0;
};

struct LaunchReport {
    bool started = false;
    // The program file that was (or could not be) started.
    std::string program;
};

// The desktop session the program runs in.
class DesktopSession {
  public:
    virtual ~DesktopSession() = default;
    // True when a notification area runs now.
    virtual bool trayHostPresent() = 0;
    // Starts Skyvane Settings beside this program, without waiting for it.
    virtual LaunchReport startSettings() = 0;
    // Runs the command from the event loop, after the current event.
    virtual void later(std::function<void()> command) = 0;
    // Runs the command from the event loop once `milliseconds` have passed.
    virtual void after(int milliseconds, std::function<void()> command) = 0;
};

// A notification shown by the desktop itself rather than by the tray icon.
struct DesktopNotice {
    std::string appName;
    std::string summary;
    std::string body;
    // The label of the one action, offered where the desktop shows actions.
    std::string actionLabel;
};

// The desktop's notification service, for a session without a notification
// area.
class DesktopNotifier {
  public:
    virtual ~DesktopNotifier() = default;
    // False where a notification area always runs (Explorer's on Windows):
    // nobody ever needs to be told that the icon is missing.
    virtual bool needed() const = 0;
    // Shows the notice without waiting for the service. `chosen` runs when
    // the user picks the action (at most once); `failed` gets the reason,
    // as a phrase, when the service is absent, refuses or does not answer
    // in time.
    virtual void show(const DesktopNotice& notice, std::function<void()> chosen,
                      std::function<void(const std::string& why)> failed) = 0;
};

// The wallpaper setter as the whole program needs it.
class DesktopWallpaper : public WallpaperSetter {
  public:
    // Where the setter tells the user, once a run, that this session's
    // wallpaper cannot be set.
    virtual void setNotice(std::function<void(const std::string& sentence)> notice) = 0;
    // Working pictures in tempPath older than the wallpaper in use go, so
    // large downloads and bitmaps do not stay behind.
    virtual void removeLeftoverPictures(const std::string& tempPath) = 0;
};

// Gives the heap's free pages back to the system.
class MemoryReleaser {
  public:
    virtual ~MemoryReleaser() = default;
    virtual void releaseFreeMemory() = 0;
};

}  // namespace skv
