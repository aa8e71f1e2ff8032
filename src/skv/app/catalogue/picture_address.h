#pragma once
// Which texts may be stored as a picture address: from the catalogue file or
// typed by the user, an address with spaces, control characters or any
// scheme but http and https is refused before it is written anywhere.

#include <cstddef>
#include <string>

#include "runtime/outcome.h"

namespace skv {

inline constexpr std::size_t kMaxPictureAddressLength = 2048;

// Success when the address may be used, otherwise a sentence saying why
// not; `what` names the address in that sentence ("The day address").
rt::Outcome checkPictureAddress(const std::string& address, const std::string& what);

}  // namespace skv
