#pragma once
// How a WinHTTP or Windows Sockets error number turns into the fetch's
// failure numbers, the same ones the libcurl adapter reports for the same
// event (a refused connection is 10061, a reset one 10054, a time-out 10060,
// a name not found 11001, a broken TLS handshake 20310, ...).

#include <string>

#include "runtime/runtime_error.h"

namespace skv {

// `bodyStarted`: bytes of a successful answer had arrived, so a broken
// connection cut the body off (20302) instead of preventing the answer.
rt::RuntimeError winHttpFailure(unsigned long error, bool bodyStarted, const std::string& detail);

}  // namespace skv
