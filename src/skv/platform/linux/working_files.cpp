#include "skv/platform/linux/working_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/posix/unique_fd.h"

namespace skv {

namespace {

std::string explain(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + std::strerror(err);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int createWorkingFile(const std::string& path, std::string& why) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        why = explain("cannot replace", path, errno);
        return -1;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        why = explain("cannot create", path, errno);
    return fd;
}

int createSiblingFile(const std::string& path, std::string& siblingPath, std::string& why) {
    siblingPath = path + ".XXXXXX";
    const int fd = ::mkostemp(siblingPath.data(), O_CLOEXEC);
    if (fd < 0)
        why = explain("cannot create a file beside", path, errno);
    return fd;
}

bool replaceWithSibling(const std::string& siblingPath, const std::string& path, std::string& why) {
    if (std::rename(siblingPath.c_str(), path.c_str()) == 0)
        return true;
    const int err = errno;
    ::unlink(siblingPath.c_str());
    why = explain("cannot replace", path, err);
    errno = err;
    return false;
}

bool copyWorkingFile(const std::string& from, const std::string& to, std::string& why) {
    files::UniqueFd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid()) {
        why = explain("cannot read", from, errno);
        return false;
    }
    std::string sibling;
    files::UniqueFd out(createSiblingFile(to, sibling, why));
    if (!out.valid())
        return false;
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || !writeAll(out.get(), buffer.data(), static_cast<std::size_t>(n))) {
            why = explain(n < 0 ? "cannot read" : "cannot write", n < 0 ? from : sibling, errno);
            ok = false;
            break;
        }
    }
    in.reset();
    if (!out.close() && ok) {
        why = explain("cannot write", sibling, errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(sibling.c_str());
        return false;
    }
    return replaceWithSibling(sibling, to, why);
}

}  // namespace skv
