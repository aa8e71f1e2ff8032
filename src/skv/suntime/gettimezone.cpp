#include "gettimezone.h"

#include "procerror.h"

namespace skv {

void gettimezone(ZoneStateRecord& zone, Dialogs& dialogs, TimeZoneSource& source) {
    auto tail = procErrorTail(dialogs, "zenkmods", "General", "gettimezone");

    // A read that fails and is answered with Retry leaves the report at its
    // start value, the unknown state, so the fallback zone is taken. The
    // report is copied from a local only once the read has returned: with the
    // call's result assigned straight to it, GCC at -O2 counts the call as
    // the report's first write, drops its start values and leaves it
    // undefined when the read throws.
    ZoneReport report;
    if (!tail.run([&] {
            const ZoneReport read = source.read();
            report = read;
        }))
        return;

    if (report.state == kTimeZoneIdInvalid)
        return;

    if (report.state == kTimeZoneIdUnknown) {
        dialogs.messageBox("Time Zone Unknown, assuming Atlantic Time Zone", "Warning",
                           BoxIcon::Critical, BoxButtons::Ok);
        zone.standardOffset = 4;
        zone.daylightAdjust = 1;
        return;
    }

    if (report.state == kTimeZoneIdStandard)
        zone.daylightActive = rt::kFalse;
    if (report.state == kTimeZoneIdDaylight)
        zone.daylightActive = rt::kTrue;

    if (!tail.run([&] { zone.standardOffset = rt::toInt16(report.bias / 60.0); }))
        return;
    tail.run([&] { zone.daylightAdjust = rt::toInt16(report.daylightBias / -60.0); });
}

}  // namespace skv
