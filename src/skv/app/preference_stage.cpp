#include "preference_stage.h"

#include <string>

#include "runtime/diagnostics.h"
#include "runtime/runtime_error.h"
#include "skv/prefs/home_lookup.h"
#include "skv/prefs/user_prefs.h"
#include "skv/suntime/sun.h"
#include "skv/suntime/sun_today.h"

namespace skv {

StageResult runPreferenceStage(SkvContext& ctx, PreferenceStagePorts ports) {
    if (kelreaduserprefs(ctx, ports.log) == PrefsResult::EndProgram)
        return StageResult::End;
    // Also 0 when the loading failed before the run flag.
    if (ctx.userprefs.skvrun == 0)
        return StageResult::End;

    const UserPrefsRecord& p = ctx.userprefs;
    ctx.homePosition =
        homePositionOrDefault(ctx.appPath, ports.dialogs, p.hname, p.hstate, p.htype);
    gettimezone(ctx.ZoneState, ports.dialogs, ports.zone);
    ctx.pi = singlePrecisionPi();

    const LocalDateTime today = ports.clock.now();
    try {
        const rt::Int16 zoneOffset = clockOffsetHours(ctx.ZoneState);
        // A day without sunrise or sunset leaves all four at 0.
        setDayWindow(ctx.DayWindow,
                     sunTimesAtHome(ports.dialogs, ctx.homePosition, today, zoneOffset));
    } catch (const rt::RuntimeError& e) {
        // Only out-of-range zone values or sun times get here.
        rt::report("skv: today's sunrise and sunset cannot be worked out (" + e.description() +
                   "); the day window stays at minutes " + std::to_string(ctx.DayWindow.sunrise) +
                   " to " + std::to_string(ctx.DayWindow.sunset) + ".");
    }
    return StageResult::Continue;
}

}  // namespace skv
