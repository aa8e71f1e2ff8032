#pragma once
// How the settings window shows today's sunrise and sunset: as clock times
// of the computer's zone (the sun routine counts past midnight, for example
// 27:52 for 3:52 the next morning), and a note when the home lies far from
// that zone, so that the times are not mistaken for the home's own.

#include <string>

namespace skv {

// "H:MM" from 0:00 to 23:59 for any hour and minute the sun routine gives.
std::string clockTimeOfDay(int hour, int minute);

// The empty text when the home's longitude lies within two hours of the
// zone's offset from UTC (in hours, east positive); otherwise a sentence
// saying that the home is far from the computer's zone.
std::string farFromZoneNote(const std::string& home, float longitude, int utcOffsetHours);

// "UTC+5", "UTC-10", "UTC".
std::string utcOffsetName(int utcOffsetHours);

}  // namespace skv
