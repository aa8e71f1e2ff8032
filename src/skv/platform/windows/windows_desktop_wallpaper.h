#pragma once
// The desktop wallpaper on Windows: the bitmap file the update wrote becomes
// the wallpaper through SystemParametersInfoW(SPI_SETDESKWALLPAPER), stored
// in the user's profile (HKCU\Control Panel\Desktop\Wallpaper) and announced
// to running programs. At the end of a run the downloads ("temp.gif",
// "temp.png") go; the bitmap stays, as the wallpaper shows it.

#include <functional>
#include <string>

#include "skv/app/program_ports.h"

namespace skv {

class WindowsDesktopWallpaper : public DesktopWallpaper {
  public:
    StepOutcome setWallpaper(const std::string& bmpPath) override;
    // Every Windows desktop takes the call, so there is never a notice to give.
    void setNotice(std::function<void(const std::string& sentence)> notice) override;
    void removeLeftoverPictures(const std::string& tempPath) override;
};

}  // namespace skv
