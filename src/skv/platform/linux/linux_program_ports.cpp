#include "skv/platform/linux/linux_program_ports.h"

#include <cstdlib>

#include "skv/platform/common/off_thread.h"
#include "skv/platform/linux/app_folder.h"
#include "skv/platform/linux/free_memory.h"
#include "skv/platform/linux/wallpaper/wallpaper_files.h"

namespace skv {

AppFolderReport LinuxAppFolder::choose() {
    std::string program = programFolder();
    if (program.empty() && fallback_)
        program = fallback_();
    AppPathChoice choice =
        chooseAppPath(program, [](const char* name) { return std::getenv(name); });
    return {std::move(choice.appPath), choice.perUser, std::move(choice.problems)};
}

LinuxDesktopWallpaper::LinuxDesktopWallpaper(EventPump& pump)
    : setter_(commands_, [&pump](const std::string& bmpPath) {
          return runOffThread(
              &pump, [&bmpPath] { return DesktopWallpaperSetter::paintBitmapOnRoot(bmpPath); });
      }) {
    setter_.setAreaPainter([&pump](const std::vector<AreaPicture>& pictures) {
        return runOffThread(&pump, [&pictures] { return paintAreasOnRoot(pictures); });
    });
}

std::vector<MonitorPicture> LinuxDesktopWallpaper::separateMonitors() {
    return setter_.separateMonitors();
}

StepOutcome LinuxDesktopWallpaper::setMonitorWallpapers(
    const std::vector<MonitorPicture>& pictures) {
    return setter_.setMonitorWallpapers(pictures);
}

StepOutcome LinuxDesktopWallpaper::setWallpaper(const std::string& bmpPath) {
    return setter_.setWallpaper(bmpPath);
}

void LinuxDesktopWallpaper::setNotice(std::function<void(const std::string& sentence)> notice) {
    setter_.setNotice(std::move(notice));
}

void LinuxDesktopWallpaper::removeLeftoverPictures(const std::string& tempPath) {
    skv::removeLeftoverPictures(tempPath, setter_.inUse());
}

void GlibcMemoryReleaser::releaseFreeMemory() {
    skv::releaseFreeMemory();
}

}  // namespace skv
