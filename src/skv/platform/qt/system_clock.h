#pragma once
// Local wall-clock time, the monotonic tick counter and the date and time
// separators of the user's locale.

#include "skv/core/ports.h"

namespace skv {

class SystemClock : public Clock {
  public:
    LocalDateTime now() const override;
    std::uint32_t tickCount() const override;
};

// The separators in the locale's short date and time formats ("/" and ":"
// when a format has none).
DateTimeSeparators localeDateTimeSeparators();

}  // namespace skv
