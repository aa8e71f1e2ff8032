#pragma once
// Where a redirection may lead. A server elsewhere must not make skv request
// the services of this computer: a redirection from a host that is not this
// computer to a loopback or unspecified address (127.0.0.0/8, ::1, 0.0.0.0,
// ::) is refused. An address the user typed for this computer stays allowed,
// and so do its redirections within this computer.
//
// The host text decides where it can (a literal address, "localhost"); a
// name is decided by the address its connection goes to, which is known only
// when no proxy stands between. Each system's HTTP adapter tells the guard
// whether a connection goes to this computer.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skv {

// True for a loopback or "this network" IPv4 address (host byte order).
bool isThisComputerIpv4(std::uint32_t address);
// True for ::1, ::, and the IPv4-mapped forms of the IPv4 addresses above.
bool isThisComputerIpv6(const std::array<std::uint8_t, 16>& address);
// An address as a system writes it ("127.0.0.1", "::1", "fe80::1%3"): true
// when it is one of this computer's own; false also for a text that is no
// address.
bool isThisComputerAddress(std::string_view text);

// Every form a resolver reads as an IPv4 number ("127.1", "0x7f.0.0.1",
// "2130706433", octal parts), in host byte order.
std::optional<std::uint32_t> parseIpv4Number(std::string_view text);
// An IPv6 address in its text form, with "::" and a dotted IPv4 tail.
std::optional<std::array<std::uint8_t, 16>> parseIpv6(std::string_view text);

enum class HostKind {
    ThisComputer,  // a loopback or unspecified literal, or "localhost"
    Elsewhere,     // any other literal address
    Name,          // a name: its address decides
};

// The host of an address (an IPv6 literal in brackets).
HostKind hostKind(std::string_view host);

class RedirectGuard {
  public:
    // A new transfer of the user's address, whose host is `host`.
    void start(std::string_view host);
    // The transfer follows a redirection to `target`, whose host is `host`.
    // The refusal's sentence when it must not.
    std::optional<std::string> redirect(std::string_view host, const std::string& target);
    // A direct connection (no proxy) is about to be made, to an address of
    // this computer or not.
    std::optional<std::string> connection(bool toThisComputer);

  private:
    // Some host on the way so far was not this computer.
    bool leftThisComputer_ = false;
    // The latest host is a name whose connection has not been seen.
    bool undecided_ = false;
    bool redirected_ = false;
    std::string target_;
};

}  // namespace skv
