#pragma once
// Local clock times of sunrise and sunset for one place and one calendar day,
// from a compact solar model whose working values are held in single
// precision and whose results are truncated to the minute.

#include "runtime/numeric.h"
#include "skv/core/ports.h"

namespace skv {

// pi as the program holds it, in single precision.
float singlePrecisionPi();

// latitude and longitude in degrees, north and east positive; zoneOffset is
// the hours the local clock lies behind UTC (UTC = local + zoneOffset); pi is
// the program's single-precision value (singlePrecisionPi). The four outputs are written only when
// the sun both rises and sets that day. A runtime error asks the procedure error dialog ("QXMAIN",
// "General", "sun"): Retry goes on with the next statement, Cancel returns.
void sun(float pi, Dialogs& dialogs, float latitude, float longitude, rt::Int16 month,
         rt::Int16 day, rt::Int16 zoneOffset, rt::Int16& riseHour, rt::Int16& riseMinute,
         rt::Int16& setHour, rt::Int16& setMinute);

}  // namespace skv
