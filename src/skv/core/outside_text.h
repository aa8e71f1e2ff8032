#pragma once
// Texts that come from outside the program (a server's answer, an address the
// user typed or pasted) before they are shown or logged: every control
// character becomes a blank, so such a text can neither split the one-entry
// message log into extra lines nor steer a terminal.

#include <string>
#include <string_view>

namespace skv {

// The text with every byte below 0x20 and the byte 0x7F replaced by a blank.
std::string blankControlCharacters(std::string_view text);

// The address with everything between "//" and the "@" that ends its user
// part replaced by "***", whatever the user id and password hold (also "/",
// "?", "#" and "@"), so that it can be shown and logged.
std::string maskAddressCredentials(const std::string& address);

}  // namespace skv
