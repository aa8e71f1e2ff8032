#pragma once
// Where a redirection may lead. A server elsewhere must not make skv request
// the services of this computer: a redirection from a host that is not this
// computer to a loopback or unspecified address (127.0.0.0/8, ::1, 0.0.0.0,
// ::) is refused. An address the user typed for this computer stays allowed,
// and so do its redirections within this computer.
//
// The host text decides where it can (a literal address, "localhost"); a
// name is decided by the address its connection goes to, which is known only
// when no proxy stands between.

#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>

namespace skv {

// True for a loopback or unspecified address, IPv4-mapped forms included.
bool isThisComputer(const sockaddr* address, socklen_t length);

enum class HostKind {
    ThisComputer,  // a loopback or unspecified literal, or "localhost"
    Elsewhere,     // any other literal address
    Name,          // a name: its address decides
};

// The host as libcurl gives it (an IPv6 literal in brackets).
HostKind hostKind(std::string_view host);

class RedirectGuard {
  public:
    // A new transfer of the user's address, whose host is `host`.
    void start(std::string_view host);
    // libcurl follows a redirection to `target`, whose host is `host`. The
    // refusal's sentence when it must not.
    std::optional<std::string> redirect(std::string_view host, const std::string& target);
    // A direct connection (no proxy) to `address` is about to be made.
    std::optional<std::string> connection(const sockaddr* address, socklen_t length);

  private:
    // Some host on the way so far was not this computer.
    bool leftThisComputer_ = false;
    // The latest host is a name whose connection has not been seen.
    bool undecided_ = false;
    bool redirected_ = false;
    std::string target_;
};

}  // namespace skv
