#pragma once
// Whether the connection is metered, from NetworkManager's Metered property
// on the system D-Bus (DBUS_SYSTEM_BUS_ADDRESS chooses another bus). The
// call waits at most kMeteredAnswerMs; no NetworkManager, no answer in time
// or an answer of another type mean "unknown", which changes nothing.

#include "skv/view/display_ports.h"

namespace skv {

inline constexpr int kMeteredAnswerMs = 1000;

class QtMeteredConnection : public view::MeteredConnection {
  public:
    view::Metering metering() override;
};

}  // namespace skv
