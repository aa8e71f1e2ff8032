#pragma once
// Today's sunrise and sunset at the home on the computer's clock, as skv's
// start-up computes them for its day window and the settings window shows
// them.

#include "runtime/numeric.h"
#include "skv/core/context.h"
#include "skv/core/ports.h"

namespace skv {

// The hours the computer's clock lies behind UTC: the standard offset, less
// the daylight adjustment while daylight-saving time is in effect. 16-bit
// arithmetic: raises error 6 when that leaves the range.
rt::Int16 clockOffsetHours(const ZoneStateRecord& zone);

// Clock hours and minutes as sun() gives them (they may lie past midnight);
// all four stay 0 on a day without sunrise or sunset.
struct SunTimes {
    rt::Int16 riseHour = 0;
    rt::Int16 riseMinute = 0;
    rt::Int16 setHour = 0;
    rt::Int16 setMinute = 0;
};

// Sunrise and sunset at the home on the date's month and day, for a clock
// zoneOffset hours behind UTC, by sun() (its procedure error dialog included).
SunTimes sunTimesAtHome(Dialogs& dialogs, const HomePositionRecord& home, const LocalDateTime& date,
                        rt::Int16 zoneOffset);

// Sets the window's sunrise, then its sunset, in minutes after local
// midnight. 16-bit arithmetic: raises error 6 when a time leaves the range,
// leaving what was set before.
void setDayWindow(DayWindowRecord& window, const SunTimes& times);

}  // namespace skv
