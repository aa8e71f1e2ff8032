#pragma once
// A download address taken apart the way the HTTP adapter needs it: the
// checks the fetch expects before any connection (scheme, server, a valid
// address), the host and port to connect to, the path to request, the
// credentials written into the address, and a redirection's Location read
// against the address it came from. Pure text work, no system calls.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skv {

struct RequestAddress {
    bool secure = false;  // https
    std::string host;     // as written; an IPv6 literal keeps its brackets
    std::string port;     // as written, empty when the address names none
    std::uint16_t portNumber = 80;
    std::string pathAndQuery;  // "/" at least, without the fragment
    std::string user;          // percent-decoded user and password of the address
    std::string password;
    bool hasCredentials = false;

    // The host for a connection: an IPv6 literal without its brackets.
    std::string connectHost() const;
    // host, and ":port" when the address names one.
    std::string hostAndPort() const;
};

// Takes an address apart; raises rt::RuntimeError with the fetch's failure
// numbers: 20154 for a scheme other than http and https, 20153 for an
// address without a server, 20312 for an address that is not a valid URL
// (blanks or control characters, a port that is no number up to 65535).
RequestAddress parseRequestAddress(std::string_view address);

// The host of an address (with ":port" when `withPort` and the address
// names one); empty when the address cannot be taken apart (any scheme is
// read).
std::string hostOfAddress(std::string_view address, bool withPort);

// The address a Location value leads to from `base`.
std::string resolveLocation(std::string_view base, std::string_view location);

}  // namespace skv
