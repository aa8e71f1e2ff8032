#pragma once
// Turning the home place of the preferences (a city or county with its state,
// or a zip code) into its latitude and longitude, with the flood direction
// and tide station the places databases keep in the same record.

#include <string>

#include "runtime/numeric.h"
#include "skv/core/ports.h"

namespace skv {

// The databases are those of appPath/database. htype "T" or "L": a city of
// places.mdb; "C": a county of places.mdb; "Z": a zip code of zip.mdb
// (hstate unused); anything else: nothing happens.
// lookupstatus is set to 0, and to -1 only when a city is not found. The
// other outputs are written only where the lookup gets to them. A failing
// step asks the procedure error dialog ("tabs", "general", "getlczinfo"):
// Retry goes on with the next step, Cancel returns at once.
void getlczinfo(const std::string& appPath, Dialogs& dialogs, const std::string& hname,
                const std::string& hstate, const std::string& htype, float& latitude,
                float& longitude, rt::Int16& flooddirection, std::string& tidestation,
                std::string& tidestationstate, rt::Int16& lookupstatus);

}  // namespace skv
