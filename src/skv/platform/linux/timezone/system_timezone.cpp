#include "system_timezone.h"

#include <time.h>

#include <optional>
#include <utility>

namespace skv {

namespace {

struct LocalOffset {
    long seconds;  // east of UTC
    bool daylight;
};

std::optional<LocalOffset> offsetAt(std::time_t t) {
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr)
        return std::nullopt;
    return LocalOffset{local.tm_gmtoff, local.tm_isdst > 0};
}

}  // namespace

ZoneReport SystemTimeZone::read() {
    tzset();
    const std::time_t now = instant_ ? *instant_ : std::time(nullptr);
    const auto current = offsetAt(now);
    if (!current)
        return {kTimeZoneIdUnknown, 0, 0};

    std::optional<long> standard;
    std::optional<long> daylight;
    (current->daylight ? daylight : standard) = current->seconds;

    // The other offset of the year: noon UTC on the 1st and the 15th of every
    // month finds any daylight-saving period of a few weeks or more.
    struct tm utc {};
    if (gmtime_r(&now, &utc) != nullptr) {
        for (int month = 0; month < 12 && !(standard && daylight); ++month) {
            for (const int day : {1, 15}) {
                struct tm probe {};
                probe.tm_year = utc.tm_year;
                probe.tm_mon = month;
                probe.tm_mday = day;
                probe.tm_hour = 12;
                const auto found = offsetAt(timegm(&probe));
                if (!found)
                    continue;
                if (found->daylight && !daylight)
                    daylight = found->seconds;
                if (!found->daylight && !standard)
                    standard = found->seconds;
            }
        }
    }

    bool inDaylight = current->daylight;
    if (!standard) {
        // Daylight flag all year round: its offset is the zone's only one.
        standard = daylight;
        daylight.reset();
        inDaylight = false;
    }
    if (daylight && *daylight < *standard) {
        // A zone whose database calls winter time the daylight-saving time
        // (a negative saving, as Europe/Dublin): the smaller offset is the
        // standard one and summer is the daylight-saving period.
        std::swap(*standard, *daylight);
        inDaylight = !inDaylight;
    }

    ZoneReport report;
    report.state = inDaylight ? kTimeZoneIdDaylight : kTimeZoneIdStandard;
    report.bias = static_cast<rt::Int32>(-*standard / 60);
    report.daylightBias = daylight ? static_cast<rt::Int32>(-(*daylight - *standard) / 60) : 0;
    return report;
}

}  // namespace skv
