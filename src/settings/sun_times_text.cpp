#include "sun_times_text.h"

#include <cmath>
#include <cstdio>

namespace skv {

namespace {

constexpr int kMinutesPerDay = 24 * 60;
constexpr float kDegreesPerHour = 15.0F;
constexpr float kFarHours = 2.0F;

}  // namespace

std::string clockTimeOfDay(int hour, int minute) {
    const int minutes = ((hour * 60 + minute) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d", minutes / 60, minutes % 60);
    return text;
}

std::string utcOffsetName(int utcOffsetHours) {
    if (utcOffsetHours == 0)
        return "UTC";
    return (utcOffsetHours > 0 ? "UTC+" : "UTC-") + std::to_string(std::abs(utcOffsetHours));
}

std::string farFromZoneNote(const std::string& home, float longitude, int utcOffsetHours) {
    // The sun's own time at the home, in hours east of UTC.
    const float homeHours = longitude / kDegreesPerHour;
    float apart = std::fabs(homeHours - static_cast<float>(utcOffsetHours));
    if (apart > 12.0F)
        apart = 24.0F - apart;  // across the date line
    if (apart <= kFarHours)
        return {};
    char hours[16];
    std::snprintf(hours, sizeof hours, "%.0f", std::round(apart));
    return home + " lies about " + hours + " hours from this computer's time zone (" +
           utcOffsetName(utcOffsetHours) +
           "): the times are this computer's clock times, not the home's.";
}

}  // namespace skv
