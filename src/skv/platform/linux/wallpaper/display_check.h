#pragma once
// Whether the window system Qt is about to use can be reached, asked before
// Qt is started: Qt ends the program with an abort when its platform cannot
// be opened.

#include <string>

#include "skv/platform/common/wallpaper/desktop_detection.h"

namespace skv {

// The empty text when the platform named by QT_QPA_PLATFORM (xcb when none)
// can be opened, otherwise the reason in a few words. Platforms other than
// X11 are left to Qt.
std::string unreachableDisplayReason(const Environment& env);

}  // namespace skv
