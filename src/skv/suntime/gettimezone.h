#pragma once
// The PC's time zone: how many whole hours standard time lies behind UTC, how
// far daylight-saving time moves the clock, and whether it is in effect now.

#include "runtime/numeric.h"
#include "skv/core/context.h"
#include "skv/core/ports.h"

namespace skv {

// Zone states as the system reports them.
inline constexpr rt::Int32 kTimeZoneIdUnknown = 0;
inline constexpr rt::Int32 kTimeZoneIdStandard = 1;
inline constexpr rt::Int32 kTimeZoneIdDaylight = 2;
inline constexpr rt::Int32 kTimeZoneIdInvalid = -1;

// What the system tells about its zone. Minutes: UTC = local standard time +
// bias; daylightBias is added to bias while daylight-saving time is in effect
// (normally -60, 0 for a zone without it).
struct ZoneReport {
    rt::Int32 state = kTimeZoneIdUnknown;
    rt::Int32 bias = 0;
    rt::Int32 daylightBias = 0;
};

// The system's time-zone settings. A failure to read them raises a runtime error.
class TimeZoneSource {
  public:
    virtual ~TimeZoneSource() = default;
    virtual ZoneReport read() = 0;
};

// Fills zone from the source. An invalid report writes nothing; an
// unknown zone warns ("Time Zone Unknown, assuming Atlantic Time Zone") and
// takes the Atlantic zone (4 and 1, daylightActive untouched). Offsets are the
// biases in hours, rounded half to even. Runtime errors ask the procedure
// error dialog ("zenkmods", "General", "gettimezone").
void gettimezone(ZoneStateRecord& zone, Dialogs& dialogs, TimeZoneSource& source);

}  // namespace skv
