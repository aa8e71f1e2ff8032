#pragma once
// Which desktop is running, from the session's environment and, when that
// does not tell, from the names present on the session bus.

#include <map>
#include <string>
#include <vector>

namespace skv {

enum class Desktop { Gnome, Cinnamon, Mate, Xfce, Kde, Lxqt, Lxde, Unknown };

const char* desktopName(Desktop desktop);

// The environment variables detection reads, by name.
using Environment = std::map<std::string, std::string>;

// A snapshot of the variables detection and the commands need.
Environment currentEnvironment();

// XDG_CURRENT_DESKTOP (split on ':', any letter case), then
// XDG_SESSION_DESKTOP, DESKTOP_SESSION and KDE_FULL_SESSION.
Desktop desktopFromEnvironment(const Environment& env);

// The desktop whose well-known service owns one of the bus names.
Desktop desktopFromBusNames(const std::vector<std::string>& names);

// The names in the reply of dbus-send ... org.freedesktop.DBus.ListNames.
std::vector<std::string> parseBusNames(const std::string& listNamesReply);

// True when there is no X11 root window to paint: no X display, or a Wayland
// session, whose desktop never shows the X root window.
bool withoutX11(const Environment& env);

}  // namespace skv
