#pragma once
// The pre-check before a fetch: does the host of the address have an address?

#include <string>

#include "runtime/numeric.h"
#include "skv/core/ports.h"
#include "skv/retrieval/host_lookup.h"

namespace skv {

struct ConnectPorts {
    HostLookup& lookup;
    EventPump& pump;
    const Clock& clock;
    Dialogs& dialogs;
};

// The name connect looks up: the address without a leading lower-case
// "http://" or "https://" (any other address gives the empty name), up to
// its first "/".
std::string connectHostName(const std::string& address);

// True when the host of the address gets an address within `limit` whole
// seconds of the wall clock; false when it does not, or when the user
// cancels the procedure error dialog after a failure. Whatever the wall
// clock does, the wait ends once limit + 1 seconds have passed on the tick
// counter. Waits in the event pump between polls instead of spinning.
bool connect(const std::string& address, rt::Int16 limit, ConnectPorts ports);

}  // namespace skv
