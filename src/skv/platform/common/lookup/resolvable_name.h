#pragma once
// The part of a host text that a look-up resolves: a user part ("user:pw@")
// and a port (":8080") are left out, and an address in brackets ("[::1]")
// loses its brackets. Every system's host look-up uses it.

#include <string>

namespace skv {

inline std::string resolvableHostName(const std::string& name) {
    std::string host = name;
    const std::size_t at = host.rfind('@');
    if (at != std::string::npos)
        host.erase(0, at + 1);
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        return close == std::string::npos ? host.substr(1) : host.substr(1, close - 1);
    }
    // One colon separates a port; more than one make an IPv6 address.
    const std::size_t colon = host.find(':');
    if (colon != std::string::npos && host.find(':', colon + 1) == std::string::npos) {
        host.resize(colon);
    }
    return host;
}

}  // namespace skv
