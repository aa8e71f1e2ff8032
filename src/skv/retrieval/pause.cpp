#include "pause.h"

#include <algorithm>
#include <cmath>

namespace skv {

namespace {

// Longest sleep between two passes: short enough that the deadline is met
// closely, long enough that the wait costs no CPU worth measuring.
constexpr long long kPassMs = 50;

// Days from 1970-01-01 to a civil date (proleptic Gregorian calendar).
long long daysFromCivil(int year, int month, int day) {
    const int y = year - (month <= 2 ? 1 : 0);
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

long long localMilliseconds(const LocalDateTime& t) {
    const long long days = daysFromCivil(t.year, t.month, t.day);
    return ((days * 24 + t.hour) * 60 + t.minute) * 60000LL + t.second * 1000LL + t.millisecond;
}

void pause(float seconds, EventPump& pump, const Clock& clock, const std::function<void()>& idle) {
    const long long waitMs =
        std::isfinite(seconds) && seconds > 0 ? std::llround(double(seconds) * 1000.0) : 0;
    const long long end = localMilliseconds(clock.now()) + waitMs;
    const std::uint32_t startTick = clock.tickCount();
    for (;;) {
        pump.processPendingEvents();
        if (idle)
            idle();
        const long long left = end - localMilliseconds(clock.now());
        const long long ticked = static_cast<std::uint32_t>(clock.tickCount() - startTick);
        if (left <= 0 || ticked >= waitMs)
            return;
        pump.waitForEvents(static_cast<int>(std::min({left, waitMs - ticked, kPassMs})));
    }
}

}  // namespace skv
