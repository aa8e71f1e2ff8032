#include "skv/platform/windows/windows_timezone.h"

#include <windows.h>

namespace skv {

namespace {

// Whether daylight-saving time is in effect at the instant under the zone's
// rules: the local time the rules give lies bias + daylight bias behind UTC.
bool daylightAt(std::time_t instant, const DYNAMIC_TIME_ZONE_INFORMATION& zone) {
    // Seconds since 1970 in 100 ns steps since 1601.
    const ULONGLONG ticks = (static_cast<ULONGLONG>(instant) + 11644473600ULL) * 10000000ULL;
    FILETIME file{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    TIME_ZONE_INFORMATION rules{};
    rules.Bias = zone.Bias;
    rules.StandardBias = zone.StandardBias;
    rules.StandardDate = zone.StandardDate;
    rules.DaylightBias = zone.DaylightBias;
    rules.DaylightDate = zone.DaylightDate;
    FILETIME localFile{};
    if (!::FileTimeToSystemTime(&file, &utc) ||
        !::SystemTimeToTzSpecificLocalTime(&rules, &utc, &local) ||
        !::SystemTimeToFileTime(&local, &localFile))
        return false;
    const ULONGLONG localTicks =
        static_cast<ULONGLONG>(localFile.dwHighDateTime) << 32 | localFile.dwLowDateTime;
    const LONGLONG behindMinutes =
        (static_cast<LONGLONG>(ticks) - static_cast<LONGLONG>(localTicks)) / 600000000LL;
    return behindMinutes == zone.Bias + zone.DaylightBias;
}

}  // namespace

ZoneReport WindowsTimeZone::read() {
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    DWORD state = ::GetDynamicTimeZoneInformation(&zone);
    if (state == TIME_ZONE_ID_INVALID)
        return {kTimeZoneIdInvalid, 0, 0};
    ZoneReport report;
    report.bias = static_cast<rt::Int32>(zone.Bias + zone.StandardBias);
    // A zone without a daylight-saving date has no daylight-saving time
    // (the system then answers "unknown" for it).
    const bool hasDaylight = zone.DaylightDate.wMonth != 0;
    report.daylightBias =
        hasDaylight ? static_cast<rt::Int32>(zone.DaylightBias - zone.StandardBias) : 0;
    if (instant_ && hasDaylight)
        state = daylightAt(*instant_, zone) ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
    report.state =
        state == TIME_ZONE_ID_DAYLIGHT && hasDaylight ? kTimeZoneIdDaylight : kTimeZoneIdStandard;
    return report;
}

}  // namespace skv
