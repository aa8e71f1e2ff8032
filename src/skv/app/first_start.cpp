#include "skv/app/first_start.h"

namespace skv {

namespace {

// Where start-up puts a home it cannot find.
constexpr float kFallbackLatitude = 27.0F;
constexpr float kFallbackLongitude = -82.0F;

std::string homeName(const UserPrefsRecord& prefs, const HomePositionRecord& home) {
    const bool found = !prefs.htype.empty() && !(home.latitude == kFallbackLatitude &&
                                                 home.longitude == kFallbackLongitude);
    if (!found || prefs.hname.empty())
        return "latitude 27, longitude -82 (near Tampa, FL)";
    if (prefs.hstate.empty() || prefs.htype == "Z")
        return prefs.hname;
    return prefs.hname + ", " + prefs.hstate;
}

}  // namespace

std::string firstStartGreeting(bool installedCopy, bool settingsFileExisted,
                               const UserPrefsRecord& prefs, const HomePositionRecord& home) {
    if (!installedCopy || settingsFileExisted)
        return {};
    return "Showing the satellite picture for " + homeName(prefs, home) +
           ". To choose your home place and the pictures, click here or start Skyvane "
           "Settings from the menu.";
}

}  // namespace skv
