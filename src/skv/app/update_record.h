#pragma once
// What skv remembers of its updates for the control channel's status: when
// the last update reported its outcome and when the last picture arrived.
// The status text itself is the program's statusText.

#include <cstdint>
#include <optional>
#include <string>

#include "skv/app/control_protocol.h"
#include "skv/core/ports.h"

namespace skv {

class UpdateRecord {
  public:
    explicit UpdateRecord(const Clock& clock) : clock_(clock) {}

    // An update reported its outcome to the tray; pictureArrived when the
    // picture was downloaded.
    void outcomeReported(bool pictureArrived);
    // The status as the channel tells it, with this status text.
    SkvStatus status(const std::string& statusText) const;

  private:
    const Clock& clock_;
    std::string lastUpdate_;
    std::optional<std::uint32_t> pictureTick_;
};

// "2026-12-18 08:30:12".
std::string localTimeText(const LocalDateTime& time);

}  // namespace skv
