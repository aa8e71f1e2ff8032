#pragma once
// The bounds of one download: a server that sends slowly or without end must
// neither hold an update for ever nor fill the disk. The program fills them
// from its limits file at start-up; tests set small values.

#include <cstdint>

namespace skv {

struct TransferLimits {
    // The whole transfer, from connecting to the last byte. A transfer that
    // takes longer ends as a connection time-out.
    long maxSeconds = 300;
    // The body. A larger one is refused (by its Content-Length, or when it
    // grows past the limit) and the partial file removed.
    std::int64_t maxBodyBytes = 100LL * 1024 * 1024;
};

}  // namespace skv
