#include "skv/desktop/command_line.h"

#include <string_view>

namespace skv {

namespace {

constexpr char kUsage[] =
    "Usage: skv [--help | --version]\n"
    "       skv [--update-now]\n"
    "\n"
    "Skyvane keeps the desktop wallpaper showing a current weather-satellite\n"
    "picture. It runs in the tray (a cloud: good or bad after each update) and\n"
    "fetches the day or the night picture every quarter hour. Its menu:\n"
    "  Change Satellite URLs  the day and night picture addresses\n"
    "  Force Update           fetch and show the picture now\n"
    "  Quit                   does nothing: Skyvane keeps running\n"
    "  End Skyvane            ends Skyvane\n"
    "\n"
    "The home place, the proxy, run at login and the pictures are set with\n"
    "skyvane-settings. --update-now fetches the first picture at once instead\n"
    "of a minute after start. Only one skv runs for a user; a second one ends with\n"
    "status 1. skv needs a graphical session (X11 or Wayland).\n"
    "See skv(1) for its files.\n";

}  // namespace

bool asksForUpdateNow(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--update-now")
            return true;
    }
    return false;
}

std::optional<CommandLineAnswer> answerCommandLine(int argc, const char* const* argv,
                                                   const std::string& version) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return CommandLineAnswer{kUsage, 0};
        if (arg == "--version")
            return CommandLineAnswer{"skv " + version + "\n", 0};
    }
    return std::nullopt;
}

}  // namespace skv
