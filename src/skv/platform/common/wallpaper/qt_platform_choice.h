#pragma once
// Which Qt platform skv runs on: a native Wayland client when the session
// names a Wayland display socket of the user's and Qt's Wayland platform is
// installed, otherwise X11 (directly or through Xwayland).

#include <string>

#include "skv/platform/common/wallpaper/desktop_detection.h"
#include "skv/platform/linux/wallpaper/wlroots_commands.h"

namespace skv {

// The value for QT_QPA_PLATFORM, or the empty text when the user has set it.
std::string qtPlatformFor(const Environment& env, bool waylandPluginInstalled,
                          const OwnSocketTest& ownSocket = isOwnSocket);

}  // namespace skv
