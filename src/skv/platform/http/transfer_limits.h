#pragma once
// The bounds of one download: a server that sends slowly or without end must
// neither hold an update for ever nor fill the disk. Both are settings, taken
// from the environment when it names them (SKYVANE_MAX_TRANSFER_SECONDS,
// SKYVANE_MAX_DOWNLOAD_BYTES), so that an unusual picture server can be
// allowed more and a test can use small values.

#include <cstdint>
#include <functional>
#include <string>

namespace skv {

struct TransferLimits {
    // The whole transfer, from connecting to the last byte. A transfer that
    // takes longer ends as a connection time-out.
    long maxSeconds = 300;
    // The body. A larger one is refused (by its Content-Length, or when it
    // grows past the limit) and the partial file removed.
    std::int64_t maxBodyBytes = 100LL * 1024 * 1024;
};

// The limits with the values the environment gives; a value that is not a
// whole number above 0 keeps the default and is named on stderr.
TransferLimits transferLimitsFrom(const std::function<const char*(const char*)>& getenv);
TransferLimits transferLimitsFromEnvironment();

}  // namespace skv
