#pragma once
// Makes a bitmap the desktop wallpaper the way the running desktop reads it:
// its settings (GNOME and its relatives, Cinnamon, MATE, XFCE, KDE Plasma,
// LXQt, LXDE), or, on any other X11 desktop, the root window itself.

#include <functional>

#include "skv/app/update/update_ports.h"
#include "skv/platform/wallpaper/command_runner.h"
#include "skv/platform/wallpaper/desktop_commands.h"
#include "skv/platform/wallpaper/desktop_detection.h"

namespace skv {

class DesktopWallpaperSetter : public WallpaperSetter {
  public:
    using RootPainter = std::function<StepOutcome(const std::string& bmpPath)>;

    // The environment is read at every call when none is given.
    DesktopWallpaperSetter(CommandRunner& runner, RootPainter paintRoot = paintBitmapOnRoot);
    DesktopWallpaperSetter(CommandRunner& runner, Environment fixedEnvironment,
                           RootPainter paintRoot = paintBitmapOnRoot);

    StepOutcome setWallpaper(const std::string& bmpPath) override;

    // The file last handed to the desktop in this run (empty before).
    const std::string& inUse() const { return inUse_; }

    // The desktop the next call would serve.
    Desktop detect();

    // Decodes the bitmap and paints it on the X11 root window.
    static StepOutcome paintBitmapOnRoot(const std::string& bmpPath);

  private:
    Environment environment() const;
    StepOutcome runAll(const std::vector<DesktopCommand>& commands);
    StepOutcome setXfce(const std::string& path);
    StepOutcome setPlasma(const std::string& path);

    CommandRunner& runner_;
    bool fixed_ = false;
    Environment fixedEnvironment_;
    RootPainter paintRoot_;
    std::string inUse_;
};

}  // namespace skv
