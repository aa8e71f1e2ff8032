#include "skv/platform/linux/http/redirect_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include "runtime/text.h"

namespace skv {

namespace {

bool ipv4IsThisComputer(std::uint32_t hostOrder) {
    const std::uint32_t first = hostOrder >> 24;
    return first == 127 || first == 0;  // loopback, "this network" (0.0.0.0)
}

bool ipv6IsThisComputer(const in6_addr& a) {
    if (IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_UNSPECIFIED(&a))
        return true;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
        std::uint32_t v4 = 0;
        std::memcpy(&v4, &a.s6_addr[12], 4);
        return ipv4IsThisComputer(ntohl(v4));
    }
    return false;
}

std::string refusal(const std::string& target) {
    return "the server redirected the download to " + target +
           ", an address of this computer; the redirection was refused";
}

}  // namespace

bool isThisComputer(const sockaddr* address, socklen_t length) {
    if (address == nullptr)
        return false;
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        sockaddr_in v4{};
        std::memcpy(&v4, address, sizeof v4);
        return ipv4IsThisComputer(ntohl(v4.sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, address, sizeof v6);
        return ipv6IsThisComputer(v6.sin6_addr);
    }
    return false;
}

HostKind hostKind(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        std::string inner(host.substr(1, host.size() - 2));
        inner = inner.substr(0, inner.find('%'));  // zone
        in6_addr v6{};
        if (::inet_pton(AF_INET6, inner.c_str(), &v6) != 1)
            return HostKind::Name;
        return ipv6IsThisComputer(v6) ? HostKind::ThisComputer : HostKind::Elsewhere;
    }
    std::string text(host);
    while (!text.empty() && text.back() == '.') text.pop_back();  // "localhost."
    text = rt::lcase(text);
    if (text == "localhost" || (text.size() > 10 && text.ends_with(".localhost")))
        return HostKind::ThisComputer;
    // Every form the resolver reads as an IPv4 number ("127.1", "0x7f.0.0.1",
    // "2130706433"), not only four decimal parts.
    in_addr v4{};
    if (!text.empty() && text.find_first_not_of("0123456789abcdefxABCDEFX.") == std::string::npos &&
        ::inet_aton(text.c_str(), &v4) != 0) {
        return ipv4IsThisComputer(ntohl(v4.s_addr)) ? HostKind::ThisComputer : HostKind::Elsewhere;
    }
    return HostKind::Name;
}

void RedirectGuard::start(std::string_view host) {
    const HostKind kind = hostKind(host);
    leftThisComputer_ = kind == HostKind::Elsewhere;
    undecided_ = kind == HostKind::Name;
    redirected_ = false;
    target_.clear();
}

std::optional<std::string> RedirectGuard::redirect(std::string_view host,
                                                   const std::string& target) {
    // A name whose address was never seen (a proxy resolved it) counts as
    // elsewhere.
    if (undecided_)
        leftThisComputer_ = true;
    undecided_ = false;
    redirected_ = true;
    target_ = target;
    switch (hostKind(host)) {
        case HostKind::ThisComputer:
            if (leftThisComputer_)
                return refusal(target);
            break;
        case HostKind::Elsewhere:
            leftThisComputer_ = true;
            break;
        case HostKind::Name:
            undecided_ = true;
            break;
    }
    return std::nullopt;
}

std::optional<std::string> RedirectGuard::connection(const sockaddr* address, socklen_t length) {
    const bool here = isThisComputer(address, length);
    // The user's own address goes wherever it goes.
    if (redirected_ && here && leftThisComputer_)
        return refusal(target_);
    if (!here)
        leftThisComputer_ = true;
    undecided_ = false;
    return std::nullopt;
}

}  // namespace skv
