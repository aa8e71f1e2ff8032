#pragma once
// Where the home place of the preferences lies, by the places databases: the
// one lookup that skv's start-up and the settings window both use, so that
// the window shows the position skv computes sunrise and sunset for.

#include <optional>
#include <string>

#include "skv/core/context.h"
#include "skv/core/ports.h"

namespace skv {

// The latitude and longitude getlczinfo gives for the home (hname, hstate,
// htype) in the databases of appPath. Nothing when no home is set (htype
// empty), a city is not found, or the lookup leaves latitude and longitude
// both at 0. A failing step asks the procedure error dialog as getlczinfo
// does; after a Retry the values read so far count.
std::optional<HomePositionRecord> lookUpHome(const std::string& appPath, Dialogs& dialogs,
                                             const std::string& hname, const std::string& hstate,
                                             const std::string& htype);

// The home's position, or latitude 27, longitude -82 when lookUpHome finds
// nothing.
HomePositionRecord homePositionOrDefault(const std::string& appPath, Dialogs& dialogs,
                                         const std::string& hname, const std::string& hstate,
                                         const std::string& htype);

}  // namespace skv
