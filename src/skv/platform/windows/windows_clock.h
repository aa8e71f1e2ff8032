#pragma once
// The wall clock (GetLocalTime), the tick counter (GetTickCount64, cut to
// 32 bits as the port asks) and the user's date and time separators
// (GetLocaleInfoEx).

#include "skv/core/ports.h"

namespace skv {

class WindowsClock : public Clock {
  public:
    LocalDateTime now() const override;
    std::uint32_t tickCount() const override;
};

// The first character of the user's short date and time formats that is not
// a field letter; "/" and ":" when the locale cannot be read.
DateTimeSeparators windowsDateTimeSeparators();

}  // namespace skv
