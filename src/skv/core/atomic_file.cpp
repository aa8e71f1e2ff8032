/*
 * Writes the bytes to a uniquely named sibling, sets its mode, flushes and closes it, then renames
 * it over the target. A failure on the way removes the sibling and raises the error number.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "runtime/runtime_error.h"

namespace skv {

namespace {

[[noreturn]] void raiseFileError(int err) {
    // A missing folder on the way is "Path not found", not "File not found".
    rt::raise(err == ENOENT ? rt::kPathNotFound : rt::fileErrorNumber(err));
}

}  // namespace

void replaceFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) {
        raiseFileError(errno);
    }
    // Takes the error by value, because close and unlink may change errno.
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        raiseFileError(err);
    };
    if (fchmod(fd, mode) != 0) {
        fail(errno);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        // A write may take fewer bytes than asked; the loop continues from there.
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        fail(errno);
    }
    // A failed close does not go through fail, which would close the descriptor again.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        raiseFileError(err);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        raiseFileError(err);
    }
}

}  // namespace skv
