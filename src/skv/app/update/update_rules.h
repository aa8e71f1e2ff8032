#pragma once
// The decisions of one update, kept apart from its side effects: when a tick
// runs an update, which address is fetched, where it lands and how the proxy
// settings are taken from the preferences.

#include <string>

#include "runtime/numeric.h"
#include "skv/core/context.h"

namespace skv {

inline constexpr int kTickIntervalMs = 65000;
inline constexpr rt::Int32 kUnknownDownloadSize = 1000000000;
inline constexpr rt::Int16 kConnectLimitSeconds = 10;

// True at minutes 0, 15, 30 and 45, or whenever an update is pending.
bool tickRunsUpdate(int minute, rt::Bool16 updatePending);

// Minutes after local midnight, in 16-bit arithmetic.
rt::Int16 minuteOfDay(int hour, int minute);

// The day address from one hour after sunrise to one hour before sunset
// (both ends included, compared on the 24-hour clock), the night address
// otherwise. 16-bit arithmetic: a day window near the limits of the range
// raises error 6.
const std::string& chooseAddress(rt::Int16 now, const DayWindowRecord& window,
                                 const UrlSettingsRecord& urls);

// True when the last three characters of the address, in upper case, are "PNG".
bool isPngAddress(const std::string& address);

// The proxy port as a 16-bit number. A text that is empty or not such a number
// gives port 0, which means a direct connection; `valid` is false only for a
// non-empty text that could not be read.
struct ProxyPortReading {
    rt::Int16 port = 0;
    bool valid = true;
};
ProxyPortReading readProxyPort(const std::string& text);

// The proxy record of a fetch, copied from the preferences.
ProxySettingsRecord proxySettingsFrom(const UserPrefsRecord& prefs, rt::Int16 port);

}  // namespace skv
