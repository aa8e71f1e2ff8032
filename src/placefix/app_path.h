#pragma once
// The application folder placefix corrects the places database in: the
// folder of the program file when the user can write it, otherwise the
// user's own application folder, filled from the installed copy (the rule
// every Skyvane program follows).

#include <string>

namespace placefix {

// Raises rt::RuntimeError when the program file cannot be found. Problems
// with the user's folder are explained on stderr; the program folder is then
// used as it is.
std::string appPath();

}  // namespace placefix
