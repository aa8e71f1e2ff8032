#include "skv/platform/linux/wallpaper/wlroots_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "runtime/text.h"

namespace skv {

namespace {

std::string value(const Environment& env, const char* name) {
    const auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
}

// Compositors built on wlroots whose background layer swaybg can fill.
bool otherWlroots(const std::string& token) {
    static const char* const known[] = {"river", "wayfire", "labwc", "dwl",    "hikari",
                                        "niri",  "qtile",   "cage",  "wlroots"};
    for (const char* k : known) {
        if (token == k)
            return true;
    }
    return false;
}

Argv swaybg(const std::string& path) {
    return {"swaybg", "--output", "*", "--image", path, "--mode", "fill"};
}

}  // namespace

bool isOwnSocket(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
           st.st_uid == ::getuid();
}

std::string waylandSocketPath(const Environment& env) {
    const std::string display = value(env, "WAYLAND_DISPLAY");
    if (display.empty() || display.front() == '/')
        return display;
    const std::string runtime = value(env, "XDG_RUNTIME_DIR");
    if (runtime.empty())
        return {};
    return runtime + "/" + display;
}

Compositor compositorFromEnvironment(const Environment& env) {
    if (value(env, "WAYLAND_DISPLAY").empty())
        return Compositor::None;
    std::stringstream current(value(env, "XDG_CURRENT_DESKTOP"));
    for (std::string token; std::getline(current, token, ':');) {
        token = rt::lcase(token);
        if (token == "sway")
            return Compositor::Sway;
        if (token == "hyprland")
            return Compositor::Hyprland;
        if (otherWlroots(token))
            return Compositor::OtherWlroots;
    }
    if (!value(env, "SWAYSOCK").empty())
        return Compositor::Sway;
    if (!value(env, "HYPRLAND_INSTANCE_SIGNATURE").empty())
        return Compositor::Hyprland;
    return Compositor::UnknownWayland;
}

bool plainForSway(const std::string& path) {
    for (const unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' || c == '-' ||
                           c == '+' || c >= 0x80;
        if (!plain)
            return false;
    }
    return !path.empty() && path.front() == '/';
}

WlrootsPlan wlrootsPlan(const Environment& env, const std::string& path,
                        const OwnSocketTest& ownSocket) {
    WlrootsPlan plan;
    const Compositor compositor = compositorFromEnvironment(env);
    if (compositor == Compositor::None) {
        plan.whyNone = "this is not a Wayland session";
        return plan;
    }
    if (compositor == Compositor::UnknownWayland) {
        plan.whyNone =
            "skv knows no way to set the wallpaper of this Wayland session (XDG_CURRENT_DESKTOP "
            "\"" +
            value(env, "XDG_CURRENT_DESKTOP") + "\")";
        return plan;
    }
    const std::string display = waylandSocketPath(env);
    if (!ownSocket(display)) {
        plan.whyNone = "the Wayland display socket \"" + display +
                       "\" is not a socket of this user; it is not used";
        return plan;
    }
    if (compositor == Compositor::Sway) {
        const std::string socket = value(env, "SWAYSOCK");
        if (ownSocket(socket) && plainForSway(path)) {
            plan.ways.push_back(
                {{{{"swaymsg", "-s", socket, "output", "*", "bg", path, "fill"}, true}}, {}});
        }
    } else if (compositor == Compositor::Hyprland) {
        plan.ways.push_back({{{{"hyprctl", "hyprpaper", "preload", path}, true},
                              {{"hyprctl", "hyprpaper", "wallpaper", "," + path}, true},
                              {{"hyprctl", "hyprpaper", "unload", "unused"}, false}},
                             {}});
    }
    plan.ways.push_back({{}, swaybg(path)});
    return plan;
}

}  // namespace skv
