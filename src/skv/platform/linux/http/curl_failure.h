#pragma once
// How the end of a libcurl transfer turns into the fetch's failure numbers.

#include <curl/curl.h>

#include <optional>
#include <string>

#include "runtime/runtime_error.h"
#include "skv/platform/common/http/status_failure.h"

namespace skv {

struct TransferEnd {
    CURLcode code = CURLE_OK;
    long osErrno = 0;          // CURLINFO_OS_ERRNO
    long responseCode = 0;     // status of the last response
    std::string reason;        // its reason phrase, when it had one
    long connectCode = 0;      // status of the proxy's answer to CONNECT
    bool bodyStarted = false;  // bytes of a successful response had arrived
    std::string detail;        // libcurl's error text
    int fileErrno = 0;         // why writing the local file failed
};

// The failure a transfer ended with, or nothing when it succeeded. A status
// that is not a success (3xx left unfollowed, 4xx, 5xx, or a proxy that
// refused the tunnel) is 20152 with "<status> <reason>" as its description.
std::optional<rt::RuntimeError> failureOf(const TransferEnd& end);

}  // namespace skv
