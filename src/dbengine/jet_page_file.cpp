#include "jet_page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "dbengine.h"
#include "errors.h"

namespace dbengine::jet {

namespace {

// Reads exactly n bytes at offset; false at the end of the file. errno is
// set when the system failed.
bool readAt(int fd, unsigned char* buf, std::size_t n, off_t offset) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, buf + done, n - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = 0;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

[[noreturn]] void damaged(const std::string& path, const std::string& what) {
    fail(kErrCorrupt, "The Jet database " + quoted(path) + " is damaged: " + what + ".");
}

}  // namespace

JetPageFile::JetPageFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            fail(kErrFileNotFound, "Could not find file " + quoted(path) + ".");
        fail(kErrCantOpen, "The database engine cannot open the file " + quoted(path) + ": " +
                               std::strerror(errno) + ".");
    }
    try {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            fail(kErrCantOpen,
                 "The database engine cannot open " + quoted(path) + ": it is not a regular file.");
        }
        std::array<unsigned char, kHeaderBytes> page0{};
        if (!readAt(fd_, page0.data(), page0.size(), 0)) {
            if (errno != 0)
                fail(kErrDiskIo, "The Jet database " + quoted(path) +
                                     " cannot be read: " + std::strerror(errno) + ".");
            damaged(path, "the file ends inside its first page");
        }
        switch (readHeader(page0.data(), header_)) {
            case HeaderProblem::None:
                break;
            case HeaderProblem::NotJet:
                fail(kErrUnrecognizedFormat,
                     "Unrecognized database format " + quoted(path) + ": it is no Jet database.");
            case HeaderProblem::UnknownVersion:
                fail(kErrUnrecognizedFormat,
                     "Unrecognized database format " + quoted(path) + ": Jet file version " +
                         std::to_string(header_.version) + " is unknown to this engine.");
            case HeaderProblem::Implausible:
                damaged(path, "its header page holds no valid code page");
        }
        if (header_.hasPassword) {
            fail(kErrInvalidPassword, "Not a valid password: the Jet database " + quoted(path) +
                                          " is protected by a password, and this engine opens "
                                          "no password-protected database.");
        }
        if (header_.databaseKey != 0) {
            fail(kErrNotSupported, "The Jet database " + quoted(path) +
                                       " is encrypted; this engine does not read encrypted "
                                       "databases.");
        }
        const auto size = static_cast<std::uint64_t>(st.st_size);
        if (size < 3 * header_.pageSize || size % header_.pageSize != 0 ||
            size / header_.pageSize > 0xFFFFFF) {
            damaged(path, "its length (" + std::to_string(size) +
                              " bytes) is not a whole number of " +
                              std::to_string(header_.pageSize) + "-byte pages");
        }
        pageCount_ = static_cast<std::uint32_t>(size / header_.pageSize);
    } catch (...) {
        ::close(fd_);  // the destructor does not run for a failed constructor
        throw;
    }
}

JetPageFile::~JetPageFile() {
    ::close(fd_);
}

void JetPageFile::readPage(std::uint32_t n, unsigned char* buf) const {
    if (n >= pageCount_) {
        damaged(path_, "page " + std::to_string(n) + " lies beyond the end of the file (" +
                           std::to_string(pageCount_) + " pages)");
    }
    const auto offset = static_cast<off_t>(n) * static_cast<off_t>(pageSize());
    if (!readAt(fd_, buf, pageSize(), offset)) {
        if (errno != 0) {
            fail(kErrDiskIo, "The Jet database " + quoted(path_) + " cannot be read at page " +
                                 std::to_string(n) + ": " + std::strerror(errno) + ".");
        }
        damaged(path_, "page " + std::to_string(n) + " ends early; the file has shrunk");
    }
}

}  // namespace dbengine::jet
