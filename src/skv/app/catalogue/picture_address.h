#pragma once
// Which texts may be stored as a picture address: from the catalogue file or
// typed by the user, an address with spaces, control characters or any
// scheme but http and https is refused before it is written anywhere.

#include <cstddef>
#include <string>

namespace skv {

inline constexpr std::size_t kMaxPictureAddressLength = 2048;

// The empty text when the address may be used, otherwise a sentence saying
// why not; `what` names the address in that sentence ("The day address").
std::string pictureAddressProblem(const std::string& address, const std::string& what);

}  // namespace skv
