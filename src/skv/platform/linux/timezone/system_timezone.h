#pragma once
// The time-zone settings of the system, read from its zone database through
// tzset/localtime_r (the TZ variable or /etc/localtime).

#include <ctime>
#include <optional>

#include "skv/suntime/gettimezone.h"

namespace skv {

class SystemTimeZone : public TimeZoneSource {
  public:
    // Reports the zone as it stands when read() is called.
    SystemTimeZone() = default;
    // Reports the zone as it stands at a fixed instant.
    explicit SystemTimeZone(std::time_t instant) : instant_(instant) {}

    // The state (daylight when daylight-saving time is in effect at the
    // instant, else standard; unknown when the local time cannot be worked
    // out), the standard bias and the daylight bias in minutes. The standard
    // and daylight offsets are found by probing the instant's year; a zone
    // without daylight-saving time reports standard with a daylight bias of 0.
    ZoneReport read() override;

  private:
    std::optional<std::time_t> instant_;
};

}  // namespace skv
