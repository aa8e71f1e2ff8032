#include "skv/platform/windows/windows_timezone.h"

#include <windows.h>

namespace skv {

ZoneReport WindowsTimeZone::read() {
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    const DWORD state = ::GetDynamicTimeZoneInformation(&zone);
    if (state == TIME_ZONE_ID_INVALID)
        return {kTimeZoneIdInvalid, 0, 0};
    ZoneReport report;
    report.bias = static_cast<rt::Int32>(zone.Bias + zone.StandardBias);
    // A zone without a daylight-saving date has no daylight-saving time
    // (the system then answers "unknown" for it).
    const bool hasDaylight = zone.DaylightDate.wMonth != 0;
    report.daylightBias =
        hasDaylight ? static_cast<rt::Int32>(zone.DaylightBias - zone.StandardBias) : 0;
    report.state =
        state == TIME_ZONE_ID_DAYLIGHT && hasDaylight ? kTimeZoneIdDaylight : kTimeZoneIdStandard;
    return report;
}

}  // namespace skv
