#include "skv/platform/common/wallpaper/desktop_commands.h"

#include <cstdio>
#include <sstream>

namespace skv {

namespace {

const char* const kXfceChannel = "xfce4-desktop";

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

// One byte inside a quoted literal: the quote and the backslash escaped with a
// backslash, control characters as \u escapes (GVariant text and JSON read
// both alike), every other byte as it is.
void appendQuoted(std::string& quoted, unsigned char c, char quote) {
    if (c == static_cast<unsigned char>(quote) || c == '\\') {
        quoted += '\\';
        quoted += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\u%04x", c);
        quoted += hex;
    } else {
        quoted += static_cast<char>(c);
    }
}

Argv gsettingsSet(const std::string& schema, const std::string& key, const std::string& value) {
    return {"gsettings", "set", schema, key, value};
}

}  // namespace

std::string fileUri(const std::string& absolutePath) {
    std::string uri = "file://";
    for (const unsigned char c : absolutePath) {
        if (unreserved(c)) {
            uri += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri;
}

std::string gvariantString(const std::string& text) {
    std::string quoted = "'";
    for (const unsigned char c : text) appendQuoted(quoted, c, '\'');
    return quoted + "'";
}

std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
            // U+2028 and U+2029 end a line in JavaScript.
            quoted += (static_cast<unsigned char>(text[i + 2]) == 0xA8) ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            appendQuoted(quoted, c, '"');
        }
    }
    return quoted + "\"";
}

std::vector<DesktopCommand> gsettingsCommands(Desktop desktop, const std::string& path) {
    const std::string uri = gvariantString(fileUri(path));
    const std::string scaled = gvariantString("scaled");
    switch (desktop) {
        case Desktop::Gnome: {
            const std::string schema = "org.gnome.desktop.background";
            return {{gsettingsSet(schema, "picture-uri", uri), true},
                    // Only GNOME 42 and later have the dark-style key.
                    {gsettingsSet(schema, "picture-uri-dark", uri), false},
                    {gsettingsSet(schema, "picture-options", scaled), true}};
        }
        case Desktop::Cinnamon: {
            const std::string schema = "org.cinnamon.desktop.background";
            return {{gsettingsSet(schema, "picture-uri", uri), true},
                    {gsettingsSet(schema, "picture-options", scaled), true}};
        }
        case Desktop::Mate: {
            const std::string schema = "org.mate.background";
            return {{gsettingsSet(schema, "picture-filename", gvariantString(path)), true},
                    {gsettingsSet(schema, "picture-options", scaled), true}};
        }
        default:
            return {};
    }
}

Argv xfconfListCommand() {
    return {"xfconf-query", "-c", kXfceChannel, "-l"};
}

std::vector<DesktopCommand> xfconfCommands(const std::string& propertyList,
                                           const std::string& path) {
    static const std::string suffix = "/last-image";
    std::vector<DesktopCommand> commands;
    std::istringstream in(propertyList);
    for (std::string property; std::getline(in, property);) {
        if (!property.empty() && property.back() == '\r')
            property.pop_back();
        if (property.rfind("/backdrop/", 0) != 0 || property.size() < suffix.size() ||
            property.compare(property.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        commands.push_back(
            {{"xfconf-query", "-c", kXfceChannel, "-p", property, "-s", path}, true});
    }
    if (commands.empty()) {
        commands.push_back(
            {{"xfconf-query", "-c", kXfceChannel, "-p",
              "/backdrop/screen0/monitor0/workspace0/last-image", "-n", "-t", "string", "-s", path},
             true});
    }
    return commands;
}

std::string plasmaScript(const std::string& path) {
    return "var all = desktops();\n"
           "for (var i = 0; i < all.length; i++) {\n"
           "    var d = all[i];\n"
           "    if (d.wallpaperPlugin != \"org.kde.image\") continue;\n"
           "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
           "    d.writeConfig(\"Image\", " +
           jsonString(fileUri(path)) +
           ");\n"
           "    d.writeConfig(\"FillMode\", 1);\n"
           "}\n";
}

std::vector<Argv> plasmaCommands(const std::string& path) {
    const std::string script = plasmaScript(path);
    const Argv viaQdbus = {"org.kde.plasmashell", "/PlasmaShell",
                           "org.kde.PlasmaShell.evaluateScript", script};
    std::vector<Argv> commands;
    for (const char* tool : {"qdbus6", "qdbus-qt6", "qdbus", "qdbus-qt5"}) {
        Argv argv{tool};
        argv.insert(argv.end(), viaQdbus.begin(), viaQdbus.end());
        commands.push_back(argv);
    }
    commands.push_back({"dbus-send", "--session", "--type=method_call",
                        "--dest=org.kde.plasmashell", "/PlasmaShell",
                        "org.kde.PlasmaShell.evaluateScript", "string:" + script});
    return commands;
}

Argv pcmanfmCommand(Desktop desktop, const std::string& path) {
    return {desktop == Desktop::Lxqt ? "pcmanfm-qt" : "pcmanfm", "--set-wallpaper=" + path,
            "--wallpaper-mode=fit"};
}

Argv busNamesCommand() {
    return {"dbus-send",
            "--session",
            "--print-reply",
            "--dest=org.freedesktop.DBus",
            "/org/freedesktop/DBus",
            "org.freedesktop.DBus.ListNames"};
}

}  // namespace skv
