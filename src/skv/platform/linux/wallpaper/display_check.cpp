#include "skv/platform/linux/wallpaper/display_check.h"

#include <xcb/xcb.h>

namespace skv {

namespace {

std::string valueOf(const Environment& env, const char* name) {
    const auto found = env.find(name);
    return found == env.end() ? std::string() : found->second;
}

}  // namespace

std::string unreachableDisplayReason(const Environment& env) {
    const std::string platform = valueOf(env, "QT_QPA_PLATFORM");
    if (!platform.empty() && platform.rfind("xcb", 0) != 0)
        return {};
    const std::string display = valueOf(env, "DISPLAY");
    if (display.empty())
        return "DISPLAY is not set";
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
        return "the X display " + display + " cannot be opened";
    return {};
}

}  // namespace skv
