#pragma once
// The folder of the running program file, resolved, without a trailing
// separator: where the application's databases are found.

#include <string>

namespace placefix {

// Raises rt::RuntimeError when the program file cannot be found.
std::string programFolder();

}  // namespace placefix
