/*
 * Reads up to a limit from a descriptor, or opens a path, checks its type and reads it that way.
 * The path version closes the descriptor on each outcome once it is open.
 */
#include "skv/core/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace skv {

bool readAtMost(int fd, std::size_t limit, std::string& bytes) {
    // The buffer takes the full limit at once and is cut to the bytes received at the end.
    bytes.assign(limit, '\0');
    std::size_t got = 0;
    bool ok = true;
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        // Zero is the end of the file and leaves ok true; a negative count has already cleared it.
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return ok;
}

FileReadResult readRegularFileAtMost(const std::string& path, std::size_t limit, std::string& bytes,
                                     int& error) {
    bytes.clear();
    error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return error == ENOENT || error == ENOTDIR ? FileReadResult::Missing
                                                   : FileReadResult::Failed;
    }
    struct stat st {};
    FileReadResult result = FileReadResult::Read;
    // Checking the open descriptor, not the path, ensures that the file checked is the file read.
    if (::fstat(fd, &st) != 0) {
        error = errno;
        result = FileReadResult::Failed;
    } else if (!S_ISREG(st.st_mode)) {
        result = FileReadResult::NotRegular;
    } else if (!readAtMost(fd, limit, bytes)) {
        error = errno;
        result = FileReadResult::Failed;
    }
    ::close(fd);
    return result;
}

}  // namespace skv
