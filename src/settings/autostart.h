#pragma once
// "Run at login" for skv: whether skv starts when its user logs in, and
// changing that. Where the system keeps it is the adapter's business (an
// XDG autostart entry on Linux).

#include <memory>
#include <string>

#include "runtime/outcome.h"

namespace skv {

class Autostart {
  public:
    virtual ~Autostart() = default;

    // True when skv starts at login.
    virtual bool isOn() const = 0;
    // True when nothing needs writing for `on`.
    virtual bool isCurrent(bool on) const = 0;
    // Makes skv start at login (on) or not; a failure says why not.
    virtual rt::Outcome set(bool on) = 0;
};

// The system's autostart of the skv program at skvProgram, kept at `place`
// (the adapter's own address for it: the entry's path on Linux).
std::unique_ptr<Autostart> makeAutostart(const std::string& place, const std::string& skvProgram);

}  // namespace skv
