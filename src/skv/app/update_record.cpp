/*
 * Keeps the time text of the last reported update and the tick of the last picture, and turns that
 * tick into an age in whole seconds when a status is asked for.
 */
#include "update_record.h"

#include <cstdio>

namespace skv {

std::string localTimeText(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

void UpdateRecord::outcomeReported(bool pictureArrived) {
    lastUpdate_ = localTimeText(clock_.now());
    // A failed update keeps the old tick, so the picture's age goes on growing.
    if (pictureArrived)
        pictureTick_ = clock_.tickCount();
}

SkvStatus UpdateRecord::status(const std::string& statusText) const {
    SkvStatus status{lastUpdate_, statusText, std::nullopt};
    // Unsigned difference: right across the tick counter's wrap-around.
    if (pictureTick_)
        status.pictureAgeSeconds = (clock_.tickCount() - *pictureTick_) / 1000;
    return status;
}

}  // namespace skv
