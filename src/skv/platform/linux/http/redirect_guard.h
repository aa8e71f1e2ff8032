#pragma once
// The redirection rules (platform/common/http/redirect_guard.h) on the
// addresses libcurl's sockets connect to.

#include <sys/socket.h>

#include "skv/platform/common/http/redirect_guard.h"

namespace skv {

// True for a loopback or unspecified address, IPv4-mapped forms included.
bool isThisComputer(const sockaddr* address, socklen_t length);

}  // namespace skv
