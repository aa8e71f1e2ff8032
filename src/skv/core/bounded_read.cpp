#include "skv/core/bounded_read.h"

#include <unistd.h>

#include <cerrno>

namespace skv {

bool readAtMost(int fd, std::size_t limit, std::string& bytes) {
    bytes.assign(limit, '\0');
    std::size_t got = 0;
    bool ok = true;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return ok;
}

}  // namespace skv
