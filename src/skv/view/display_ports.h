#pragma once
// What the program learns from the desktop and the network for sizing
// pictures: the monitors (with a call when they change) and whether the
// connection is metered. Each has a Qt adapter (QScreen, NetworkManager
// over the system D-Bus) and a fake in the tests.

#include <functional>
#include <vector>

#include "skv/view/metered_state.h"
#include "skv/view/size_choice.h"

namespace skv::view {

class Screens {
  public:
    virtual ~Screens() = default;
    // The monitors in physical pixels; the whole screen as one when they
    // cannot be told apart; empty when nothing is known.
    virtual std::vector<Monitor> monitors() const = 0;
    // `changed` runs from the event loop each time monitors come, go or
    // change size or scale.
    virtual void onChanged(std::function<void()> changed) = 0;
};

class MeteredConnection {
  public:
    virtual ~MeteredConnection() = default;
    // Asked before each update; answers within a bounded time.
    virtual Metering metering() = 0;
};

}  // namespace skv::view
