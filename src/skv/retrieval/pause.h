#pragma once
// The wait before a repeated transfer: keeps the window thread's events
// flowing and lets the database engine refresh its cache while it waits.

#include <functional>

#include "skv/core/ports.h"

namespace skv {

// Returns once `seconds` have passed on the time-of-day clock. Every pass
// handles pending window events and calls `idle` (the database engine's idle
// with the refresh-cache option), then sleeps in the event pump for a short
// while instead of spinning. The deadline is kept on the full date and time,
// so a wait across midnight ends on time; the tick counter bounds the wait as
// well, so a clock set back cannot stretch it.
void pause(float seconds, EventPump& pump, const Clock& clock, const std::function<void()>& idle);

// Milliseconds since 1970-01-01 of a local date and time, counted as if every
// day had 86400 seconds (enough to compare and subtract local clock readings).
long long localMilliseconds(const LocalDateTime& t);

}  // namespace skv
