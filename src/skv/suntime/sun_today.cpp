#include "sun_today.h"

#include "skv/suntime/sun.h"

namespace skv {

rt::Int16 clockOffsetHours(const ZoneStateRecord& zone) {
    return zone.daylightActive == rt::kTrue ? rt::sub16(zone.standardOffset, zone.daylightAdjust)
                                            : zone.standardOffset;
}

SunTimes sunTimesAtHome(Dialogs& dialogs, const HomePositionRecord& home, const LocalDateTime& date,
                        rt::Int16 zoneOffset) {
    SunTimes t;
    sun(singlePrecisionPi(), dialogs, home.latitude, home.longitude,
        static_cast<rt::Int16>(date.month), static_cast<rt::Int16>(date.day), zoneOffset,
        t.riseHour, t.riseMinute, t.setHour, t.setMinute);
    return t;
}

void setDayWindow(DayWindowRecord& window, const SunTimes& times) {
    window.sunrise = rt::add16(rt::mul16(times.riseHour, 60), times.riseMinute);
    window.sunset = rt::add16(rt::mul16(times.setHour, 60), times.setMinute);
}

}  // namespace skv
