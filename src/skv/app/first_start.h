#pragma once
// The greeting of the first start of an installed copy: a user who has never
// set anything learns which home the pictures follow and where to change it.
// Shown once: skv keeps its settings file from then on.

#include <string>

#include "skv/core/context.h"

namespace skv {

// The notification text, or the empty text when there is nothing to greet:
// not an installed copy (the user's own folder is not in use), or the
// settings file existed before this start.
std::string firstStartGreeting(bool installedCopy, bool settingsFileExisted,
                               const UserPrefsRecord& prefs, const HomePositionRecord& home);

}  // namespace skv
