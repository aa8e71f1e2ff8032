#include "skv/platform/windows/windows_desktop_wallpaper.h"

#include <windows.h>

#include <system_error>

#include "skv/platform/windows/wide_text.h"

namespace skv {

StepOutcome WindowsDesktopWallpaper::setWallpaper(const std::string& bmpPath) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(pathFromUtf8(bmpPath), error);
    std::wstring path = (error ? pathFromUtf8(bmpPath) : full).native();
    if (!::SystemParametersInfoW(SPI_SETDESKWALLPAPER, 0, path.data(),
                                 SPIF_UPDATEINIFILE | SPIF_SENDCHANGE))
        return StepOutcome::failure("Windows did not take " + utf8FromWide(path) +
                                    " as the wallpaper: " + windowsErrorText(::GetLastError()));
    return StepOutcome::success();
}

void WindowsDesktopWallpaper::setNotice(std::function<void(const std::string&)>) {}

void WindowsDesktopWallpaper::removeLeftoverPictures(const std::string& tempPath) {
    for (const char* name : {"temp.gif", "temp.png"}) {
        std::error_code ignored;  // a file that is gone already is fine
        std::filesystem::remove(pathFromUtf8(tempPath + name), ignored);
    }
}

}  // namespace skv
