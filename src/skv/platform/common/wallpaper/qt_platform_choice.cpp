#include "skv/platform/common/wallpaper/qt_platform_choice.h"

namespace skv {

std::string qtPlatformFor(const Environment& env, bool waylandPluginInstalled,
                          const OwnSocketTest& ownSocket) {
    if (const auto set = env.find("QT_QPA_PLATFORM"); set != env.end() && !set->second.empty())
        return {};
    const std::string display = waylandSocketPath(env);
    if (waylandPluginInstalled && !display.empty() && ownSocket(display))
        return "wayland";
    return "xcb";
}

}  // namespace skv
