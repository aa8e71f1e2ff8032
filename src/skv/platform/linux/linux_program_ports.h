#pragma once
// The Linux adapters of the program object's own ports: the single-instance
// lock (LinuxInstanceLock, in single_instance_lock.h with the other end of
// the instance channel), the application folder beside the program
// file (or the user's copy of an installed one), the desktop wallpaper with
// its end-of-run clean-up, and glibc's heap trim.

#include <functional>
#include <string>

#include "skv/app/program_ports.h"
#include "skv/core/ports.h"
#include "skv/platform/linux/single_instance_lock.h"
#include "skv/platform/linux/wallpaper/desktop_wallpaper_setter.h"
#include "skv/platform/linux/wallpaper/posix_command_runner.h"

namespace skv {

class LinuxAppFolder : public AppFolderChooser {
  public:
    // fallbackProgramFolder names the program's folder when the system does
    // not say where the program file is.
    explicit LinuxAppFolder(std::function<std::string()> fallbackProgramFolder)
        : fallback_(std::move(fallbackProgramFolder)) {}
    AppFolderReport choose() override;

  private:
    std::function<std::string()> fallback_;
};

// The desktops' setters and the X11 root window; painting the root (reading
// and scaling a large bitmap takes seconds) runs off the window thread.
class LinuxDesktopWallpaper : public DesktopWallpaper {
  public:
    explicit LinuxDesktopWallpaper(EventPump& pump);
    StepOutcome setWallpaper(const std::string& bmpPath) override;
    std::vector<MonitorPicture> separateMonitors() override;
    StepOutcome setMonitorWallpapers(const std::vector<MonitorPicture>& pictures) override;
    void setNotice(std::function<void(const std::string& sentence)> notice) override;
    void removeLeftoverPictures(const std::string& tempPath) override;

  private:
    PosixCommandRunner commands_;
    DesktopWallpaperSetter setter_;
};

class GlibcMemoryReleaser : public MemoryReleaser {
  public:
    void releaseFreeMemory() override;
};

}  // namespace skv
