#include "jet_page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dbengine.h"
#include "errors.h"

namespace dbengine::jet {

PageLayout PageLayout::forVersion(bool jet3) {
    PageLayout l;
    l.jet3 = jet3;
    if (jet3) {
        l.pageSize = 2048;
        l.rowCountAt = 8;
        l.indexPrevAt = 8;
        l.indexNextAt = 12;
        l.indexTailAt = 16;
        l.indexPrefixAt = 20;
        l.indexMaskAt = 0x16;
        l.indexEntriesAt = 0xf8;
    }
    return l;
}

PageFile::PageFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == ENOENT)
            fail(kErrFileNotFound, "Could not find file " + quoted(path) + ".");
        fail(kErrCantOpen, "The database engine cannot open the file " + quoted(path) + ": " +
                               std::strerror(errno) + ".");
    }
    unsigned char head[0x18] = {};
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || ::pread(fd_, head, sizeof head, 0) != sizeof head ||
        head[0] != 0 || std::memcmp(head + 4, "Standard Jet DB", 15) != 0) {
        ::close(fd_);
        fail(kErrUnrecognizedFormat,
             "Unrecognized database format " + quoted(path) + ": it is no Jet database.");
    }
    layout_ = PageLayout::forVersion(get32(head + 0x14) == 0);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size % layout_.pageSize != 0 || size / layout_.pageSize > 0xFFFFFF) {
        ::close(fd_);
        fail(kErrCorrupt, "The Jet database " + quoted(path) +
                              " is damaged: its length is not a whole number of pages.");
    }
    pageCount_ = static_cast<std::uint32_t>(size / layout_.pageSize);
}

PageFile::~PageFile() {
    ::close(fd_);
}

Page PageFile::read(std::uint32_t n) const {
    Page page(layout_.pageSize);
    if (n >= pageCount_ ||
        ::pread(fd_, page.data(), page.size(), static_cast<off_t>(n) * page.size()) !=
            static_cast<ssize_t>(page.size())) {
        fail(kErrCorrupt, "The Jet database " + quoted(path_) + " is damaged: page " +
                              std::to_string(n) + " cannot be read.");
    }
    return page;
}

}  // namespace dbengine::jet
