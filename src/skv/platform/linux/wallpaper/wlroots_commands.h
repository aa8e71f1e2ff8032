#pragma once
// How the picture reaches the background on wlroots compositors, where no X11
// root window exists: sway through its IPC (swaymsg), Hyprland through
// hyprpaper (hyprctl), and any of them through a swaybg that skv starts and
// later replaces. Which of these fit a session is read from its environment;
// the sockets it names are used only when they belong to the user.

#include <functional>
#include <string>
#include <vector>

#include "skv/platform/common/wallpaper/desktop_commands.h"
#include "skv/platform/common/wallpaper/desktop_detection.h"

namespace skv {

enum class Compositor { None, Sway, Hyprland, OtherWlroots, UnknownWayland };

// True when the path is a socket owned by the user running skv.
using OwnSocketTest = std::function<bool(const std::string& path)>;
bool isOwnSocket(const std::string& path);

// The Wayland display socket the session names (WAYLAND_DISPLAY, relative to
// XDG_RUNTIME_DIR unless absolute), or the empty text.
std::string waylandSocketPath(const Environment& env);

// The compositor of a Wayland session: XDG_CURRENT_DESKTOP first, then
// SWAYSOCK and HYPRLAND_INSTANCE_SIGNATURE. None when WAYLAND_DISPLAY is not
// set.
Compositor compositorFromEnvironment(const Environment& env);

// One way of setting the picture: commands run in order and waited for, or a
// swaybg started to keep running (argv of the program to start).
struct WlrootsWay {
    std::vector<DesktopCommand> commands;
    Argv background;
};

// The ways to try, best first, and when there is none, why.
struct WlrootsPlan {
    std::vector<WlrootsWay> ways;
    std::string whyNone;
};

// The plan for a picture at `path` on the session described by env.
WlrootsPlan wlrootsPlan(const Environment& env, const std::string& path,
                        const OwnSocketTest& ownSocket = isOwnSocket);

// True when sway's command language passes the path through unchanged: sway
// splits commands at ';' and ',', honours quotes and expands words like a
// shell, so only paths of plain characters are given to it.
bool plainForSway(const std::string& path);

}  // namespace skv
