#pragma once
// The county correction: the Florida county stored as "Dade County" becomes
// "Miami Dade County" with county code 86. A record that is not there is no
// failure; any other failure raises rt::RuntimeError and writes nothing.

#include <string>

namespace placefix {

// Corrects places.mdb in the database folder under appPath; false when
// there was nothing to correct.
bool fixcounty(const std::string& appPath);

}  // namespace placefix
