#pragma once
// Desktops do not reload a wallpaper file whose path they already show, so
// each new picture is handed over under a new name: "wallpaper-<n>.bmp" beside
// the bitmap, with only the newest two kept.

#include <string>

namespace skv {

// Links (or, where links are impossible, copies) bmpPath to the next
// numbered name in its folder and removes older numbered files but the one
// before. Returns the new absolute path, or the empty text with `error` set.
std::string freshWallpaperFile(const std::string& bmpPath, std::string& error);

}  // namespace skv
