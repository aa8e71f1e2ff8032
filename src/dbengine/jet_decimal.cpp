/*
 * Turns a stored Jet decimal into text with integer division alone, so no digit is lost to
 * rounding.
 */
#include "jet_decimal.h"

#include <algorithm>

#include "jet_format.h"

namespace dbengine::jet {

std::string decimalText(const unsigned char* stored, int scale) {
    unsigned __int128 magnitude = 0;
    for (int word = 0; word < 4; ++word)
        magnitude = (magnitude << 32) | le32(stored + 1 + 4 * word);
    const auto places = static_cast<std::size_t>(std::clamp(scale, 0, 28));
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    // Zero is noted before padding, so that it never gets a minus sign. Magnitude 5 at scale 2 is
    // padded to "500", reversed to "005" and becomes "0.05".
    const bool zero = digits == "0";
    while (digits.size() < places + 1) digits.push_back('0');
    std::reverse(digits.begin(), digits.end());
    if (places > 0)
        digits.insert(digits.size() - places, 1, '.');
    if ((stored[0] & 0x80) != 0 && !zero)
        digits.insert(digits.begin(), '-');
    return digits;
}

}  // namespace dbengine::jet
