#pragma once
// The commands that make a picture file the wallpaper of each desktop, as
// argument vectors. Paths are passed as single arguments or inside properly
// quoted values, so no character of a path can change what a command does.

#include <string>
#include <vector>

#include "skv/platform/common/wallpaper/desktop_detection.h"

namespace skv {

using Argv = std::vector<std::string>;

// "file://" + the absolute path with every byte outside the unreserved set
// and "/" percent-encoded.
std::string fileUri(const std::string& absolutePath);

// A GVariant text-format string literal ('...') for gsettings.
std::string gvariantString(const std::string& text);

// A JSON / JavaScript string literal ("...").
std::string jsonString(const std::string& text);

// A command and whether the wallpaper change depends on it.
struct DesktopCommand {
    Argv argv;
    bool required = true;
};

// gsettings commands for GNOME-like desktops, Cinnamon and MATE.
std::vector<DesktopCommand> gsettingsCommands(Desktop desktop, const std::string& path);

// xfconf-query commands that set every "last-image" property listed by
// `xfconf-query -c xfce4-desktop -l`, or the first monitor's when none exists.
Argv xfconfListCommand();
std::vector<DesktopCommand> xfconfCommands(const std::string& propertyList,
                                           const std::string& path);

// The Plasma script that sets the picture on desktops that use the image
// wallpaper, and the D-Bus tools that can deliver it, in order of preference.
std::string plasmaScript(const std::string& path);
std::vector<Argv> plasmaCommands(const std::string& path);

// pcmanfm-qt (LXQt) or pcmanfm (LXDE).
Argv pcmanfmCommand(Desktop desktop, const std::string& path);

// Lists the names on the session bus.
Argv busNamesCommand();

}  // namespace skv
