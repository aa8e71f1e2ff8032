#pragma once
// Fills the completion index from the places and zip databases of the
// application folder: every city and county of places.mdb, every zip code of
// zip.mdb. Rows that cannot be read are left out; a database that cannot be
// read is explained through warn and the others are still used.

#include <functional>
#include <string>

#include "skv/prefs/place_index.h"

namespace skv {

PlaceIndex loadPlaceIndex(const std::string& appPath,
                          const std::function<void(const std::string&)>& warn);

}  // namespace skv
