#pragma once
// Name and key comparison rules shared by both stores: table, column and
// index names match without regard to (ASCII) case; text keys match without
// regard to case and ignore trailing blanks, as the Jet engine compares them.

#include <string>
#include <string_view>

namespace dbengine {

bool equalsNoCase(std::string_view a, std::string_view b);

// The form of a text key used for lookups: trailing blanks dropped, ASCII
// letters folded to lower case.
std::string normalizedKey(std::string_view key);

}  // namespace dbengine
