#include "picture_address.h"

#include <cctype>

namespace skv {

namespace {

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

rt::Outcome checkPictureAddress(const std::string& address, const std::string& what) {
    if (address.empty())
        return rt::Outcome::failure(what + " is empty.");
    if (address.size() > kMaxPictureAddressLength)
        return rt::Outcome::failure(what + " is longer than " +
                                    std::to_string(kMaxPictureAddressLength) + " characters.");
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ')
            return rt::Outcome::failure(what + " contains a space; write it as %20.");
        if (c < 0x20 || c == 0x7f)
            return rt::Outcome::failure(what + " contains a control character.");
        if (c >= 0x80)
            return rt::Outcome::failure(
                what + " contains a character outside plain ASCII; write it %-encoded.");
    }
    std::size_t rest = 0;
    if (startsWithNoCase(address, "https://"))
        rest = 8;
    else if (startsWithNoCase(address, "http://"))
        rest = 7;
    else
        return rt::Outcome::failure(what + " must start with http:// or https://.");
    if (rest >= address.size() || address[rest] == '/' || address[rest] == '?' ||
        address[rest] == '#')
        return rt::Outcome::failure(what + " names no server.");
    return rt::Outcome::success();
}

}  // namespace skv
