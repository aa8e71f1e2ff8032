#include "home_lookup.h"

#include "skv/prefs/location_lookup.h"

namespace skv {

std::optional<HomePositionRecord> lookUpHome(const std::string& appPath, Dialogs& dialogs,
                                             const std::string& hname, const std::string& hstate,
                                             const std::string& htype) {
    if (htype.empty())
        return std::nullopt;
    HomePositionRecord home{0.0F, 0.0F};
    rt::Int16 flooddirection = 0;
    std::string tidestation;
    std::string tidestationstate;
    rt::Int16 lookupstatus = 0;
    getlczinfo(appPath, dialogs, hname, hstate, htype, home.latitude, home.longitude,
               flooddirection, tidestation, tidestationstate, lookupstatus);
    // A lookup that left 0 and 0 found nothing usable either.
    if (lookupstatus == -1 || (home.latitude == 0.0F && home.longitude == 0.0F))
        return std::nullopt;
    return home;
}

HomePositionRecord homePositionOrDefault(const std::string& appPath, Dialogs& dialogs,
                                         const std::string& hname, const std::string& hstate,
                                         const std::string& htype) {
    return lookUpHome(appPath, dialogs, hname, hstate, htype).value_or(HomePositionRecord{});
}

}  // namespace skv
