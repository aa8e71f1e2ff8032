#pragma once
// The first stage of start-up: the user preferences decide whether skv runs
// at all; the home place, the time zone and today's date give the window
// between sunrise and sunset in which the day picture is shown.

#include "skv/core/context.h"
#include "skv/core/message_log.h"
#include "skv/core/ports.h"
#include "skv/suntime/gettimezone.h"

namespace skv {

enum class StageResult {
    Continue,  // go on with the start-up frame
    End,       // end the program now, without the shutdown steps
};

struct PreferenceStagePorts {
    MessageLog& log;
    Dialogs& dialogs;
    const Clock& clock;
    TimeZoneSource& zone;
};

// Loads ctx.userprefs; ends when the ADMIN record is missing or skvrun is 0.
// Otherwise finds the home (latitude 27, longitude -82 when there is none),
// fills ctx.ZoneState and ctx.pi and sets ctx.DayWindow for today.
StageResult runPreferenceStage(SkvContext& ctx, PreferenceStagePorts ports);

}  // namespace skv
