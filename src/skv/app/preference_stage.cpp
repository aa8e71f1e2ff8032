#include "preference_stage.h"

#include <cmath>
#include <iostream>
#include <string>

#include "runtime/runtime_error.h"
#include "skv/prefs/location_lookup.h"
#include "skv/prefs/user_prefs.h"
#include "skv/suntime/sun.h"

namespace skv {

namespace {

constexpr float kDefaultLatitude = 27.0F;
constexpr float kDefaultLongitude = -82.0F;

struct Home {
    float latitude = 0.0F;
    float longitude = 0.0F;
};

Home findHome(const SkvContext& ctx, Dialogs& dialogs) {
    const UserPrefsRecord& p = ctx.userprefs;
    Home home;
    bool useDefault = true;
    if (!p.htype.empty()) {
        rt::Int16 flooddirection = 0;
        std::string tidestation;
        std::string tidestationstate;
        rt::Int16 lookupstatus = 0;
        getlczinfo(ctx, dialogs, p.hname, p.hstate, p.htype, home.latitude, home.longitude,
                   flooddirection, tidestation, tidestationstate, lookupstatus);
        useDefault = lookupstatus == -1;
    }
    // A lookup that left 0 and 0 found nothing usable either.
    if (useDefault || (home.latitude == 0.0F && home.longitude == 0.0F)) {
        home = {kDefaultLatitude, kDefaultLongitude};
    }
    return home;
}

}  // namespace

StageResult runPreferenceStage(SkvContext& ctx, PreferenceStagePorts ports) {
    if (kelreaduserprefs(ctx, ports.log) == PrefsResult::EndProgram)
        return StageResult::End;
    // Also 0 when the loading failed before the run flag.
    if (ctx.userprefs.skvrun == 0)
        return StageResult::End;

    const Home home = findHome(ctx, ports.dialogs);
    ctx.homePosition = {home.latitude, home.longitude};
    gettimezone(ctx, ports.dialogs, ports.zone);
    ctx.pi = static_cast<float>(4 * std::atan(1.0));

    const LocalDateTime today = ports.clock.now();
    const auto month = static_cast<rt::Int16>(today.month);
    const auto day = static_cast<rt::Int16>(today.day);
    try {
        const ZoneStateRecord& zone = ctx.ZoneState;
        const rt::Int16 zoneOffset = zone.daylightActive == rt::kTrue
                                         ? rt::sub16(zone.standardOffset, zone.daylightAdjust)
                                         : zone.standardOffset;
        // A day without sunrise or sunset leaves all four at 0.
        rt::Int16 riseHour = 0, riseMinute = 0, setHour = 0, setMinute = 0;
        sun(ctx, ports.dialogs, home.latitude, home.longitude, month, day, zoneOffset, riseHour,
            riseMinute, setHour, setMinute);
        ctx.DayWindow.sunrise = rt::add16(rt::mul16(riseHour, 60), riseMinute);
        ctx.DayWindow.sunset = rt::add16(rt::mul16(setHour, 60), setMinute);
    } catch (const rt::RuntimeError& e) {
        // Only out-of-range zone values or sun times get here.
        std::cerr << "skv: today's sunrise and sunset cannot be worked out (" << e.description()
                  << "); the day window stays at minutes " << ctx.DayWindow.sunrise << " to "
                  << ctx.DayWindow.sunset << "." << std::endl;
    }
    return StageResult::Continue;
}

}  // namespace skv
