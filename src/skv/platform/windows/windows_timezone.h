#pragma once
// The time-zone settings of the system, read with
// GetDynamicTimeZoneInformation: the state (daylight while daylight-saving
// time is in effect, else standard), the standard bias (the zone's bias plus
// its standard bias) and the daylight bias relative to it, in minutes. A
// zone without daylight-saving time reports standard with a daylight bias
// of 0, as the Linux adapter does; the system's "invalid" answer is passed on.

#include <ctime>
#include <optional>

#include "skv/suntime/gettimezone.h"

namespace skv {

class WindowsTimeZone : public TimeZoneSource {
  public:
    // Reports the zone as it stands when read() is called.
    WindowsTimeZone() = default;
    // Reports the zone's rules as they stand now, with the state they give
    // at a fixed instant.
    explicit WindowsTimeZone(std::time_t instant) : instant_(instant) {}

    ZoneReport read() override;

  private:
    std::optional<std::time_t> instant_;
};

}  // namespace skv
