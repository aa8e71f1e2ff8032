#include "skv/platform/common/wallpaper/desktop_detection.h"

#include <cstdlib>
#include <sstream>

#include "runtime/text.h"

namespace skv {

namespace {

std::string value(const Environment& env, const char* name) {
    const auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
}

Desktop desktopFromToken(std::string token) {
    token = rt::lcase(token);
    // DESKTOP_SESSION may be a path to the session file.
    if (const auto slash = token.rfind('/'); slash != std::string::npos)
        token = token.substr(slash + 1);
    struct Known {
        const char* token;
        Desktop desktop;
    };
    static const Known known[] = {
        {"gnome", Desktop::Gnome},         {"ubuntu", Desktop::Gnome},
        {"budgie", Desktop::Gnome},        {"budgie-desktop", Desktop::Gnome},
        {"pantheon", Desktop::Gnome},      {"unity", Desktop::Gnome},
        {"gnome-classic", Desktop::Gnome}, {"gnome-flashback", Desktop::Gnome},
        {"gnome-xorg", Desktop::Gnome},    {"pop", Desktop::Gnome},
        {"x-cinnamon", Desktop::Cinnamon}, {"cinnamon", Desktop::Cinnamon},
        {"cinnamon2d", Desktop::Cinnamon}, {"mate", Desktop::Mate},
        {"xfce", Desktop::Xfce},           {"xfce4", Desktop::Xfce},
        {"xubuntu", Desktop::Xfce},        {"kde", Desktop::Kde},
        {"plasma", Desktop::Kde},          {"plasmawayland", Desktop::Kde},
        {"plasmax11", Desktop::Kde},       {"lxqt", Desktop::Lxqt},
        {"lxde", Desktop::Lxde},           {"lubuntu", Desktop::Lxde},
    };
    for (const Known& k : known) {
        if (token == k.token)
            return k.desktop;
    }
    return Desktop::Unknown;
}

}  // namespace

const char* desktopName(Desktop desktop) {
    switch (desktop) {
        case Desktop::Gnome:
            return "GNOME";
        case Desktop::Cinnamon:
            return "Cinnamon";
        case Desktop::Mate:
            return "MATE";
        case Desktop::Xfce:
            return "XFCE";
        case Desktop::Kde:
            return "KDE Plasma";
        case Desktop::Lxqt:
            return "LXQt";
        case Desktop::Lxde:
            return "LXDE";
        case Desktop::Unknown:
            break;
    }
    return "unknown";
}

Environment currentEnvironment() {
    Environment env;
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
          "XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
          "XDG_RUNTIME_DIR", "SWAYSOCK", "HYPRLAND_INSTANCE_SIGNATURE", "QT_QPA_PLATFORM"}) {
        if (const char* v = std::getenv(name))
            env[name] = v;
    }
    return env;
}

Desktop desktopFromEnvironment(const Environment& env) {
    std::stringstream current(value(env, "XDG_CURRENT_DESKTOP"));
    for (std::string token; std::getline(current, token, ':');) {
        if (const Desktop d = desktopFromToken(token); d != Desktop::Unknown)
            return d;
    }
    for (const char* name : {"XDG_SESSION_DESKTOP", "DESKTOP_SESSION"}) {
        if (const Desktop d = desktopFromToken(value(env, name)); d != Desktop::Unknown)
            return d;
    }
    if (rt::lcase(value(env, "KDE_FULL_SESSION")) == "true")
        return Desktop::Kde;
    return Desktop::Unknown;
}

Desktop desktopFromBusNames(const std::vector<std::string>& names) {
    auto has = [&names](const std::string& prefix) {
        for (const std::string& n : names) {
            if (n.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    };
    if (has("org.kde.plasmashell"))
        return Desktop::Kde;
    if (has("org.Cinnamon"))
        return Desktop::Cinnamon;
    if (has("org.gnome.Shell"))
        return Desktop::Gnome;
    if (has("org.mate."))
        return Desktop::Mate;
    if (has("org.xfce.xfdesktop") || has("org.xfce.Panel"))
        return Desktop::Xfce;
    if (has("org.lxqt."))
        return Desktop::Lxqt;
    return Desktop::Unknown;
}

std::vector<std::string> parseBusNames(const std::string& reply) {
    std::vector<std::string> names;
    std::istringstream in(reply);
    for (std::string line; std::getline(in, line);) {
        const auto open = line.find("string \"");
        if (open == std::string::npos)
            continue;
        const auto start = open + 8;
        const auto close = line.find('"', start);
        if (close != std::string::npos)
            names.push_back(line.substr(start, close - start));
    }
    return names;
}

bool withoutX11(const Environment& env) {
    const bool wayland = rt::lcase(value(env, "XDG_SESSION_TYPE")) == "wayland" ||
                         !value(env, "WAYLAND_DISPLAY").empty();
    return wayland || value(env, "DISPLAY").empty();
}

}  // namespace skv
