#include "day_window.h"

namespace skv {

int clockMinute(int minutesAfterMidnight) {
    const int m = minutesAfterMidnight % kMinutesPerDay;
    return m < 0 ? m + kMinutesPerDay : m;
}

bool inDayPictureWindow(rt::Int16 now, const DayWindowRecord& window) {
    const int start = rt::add16(window.sunrise, 60);
    const int end = rt::sub16(window.sunset, 60);
    const int length = end - start;
    if (length < 0)
        return false;
    // Minutes since the window opened, on the 24-hour clock.
    return clockMinute(now - start) <= length;
}

}  // namespace skv
