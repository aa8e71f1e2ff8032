#pragma once
// The day window on the computer's clock: the day picture is shown from one
// hour after sunrise to one hour before sunset. Sunrise and sunset are
// minutes after the computer's local midnight and lie before 0:00 or after
// 24:00 when the home is far from the computer's time zone (a computer on
// UTC with its home in Honolulu sees sunset at about 28:40), so times of day
// are compared with the window modulo 24 hours.

#include "runtime/numeric.h"
#include "skv/core/context.h"

namespace skv {

inline constexpr int kMinutesPerDay = 24 * 60;

// The clock time, 0 to 1439 minutes after midnight, of a count of minutes
// after local midnight that may lie outside the day (-205 is 20:35, 1724 is
// 4:44).
int clockMinute(int minutesAfterMidnight);

// True when the time of day `now` (0 to 1439) lies from one hour after
// sunrise to one hour before sunset, both ends included, on a 24-hour clock.
// A window whose end comes before its start holds no minute: a day shorter
// than two hours, or no sunrise and sunset at all (0 and 0), is night all
// day. 16-bit arithmetic: a window near the limits of the range raises
// error 6.
bool inDayPictureWindow(rt::Int16 now, const DayWindowRecord& window);

}  // namespace skv
