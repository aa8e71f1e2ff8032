#include "skv/platform/qt/picture/picture_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace skv {

PictureInput::PictureInput(const std::string& path, Clock::time_point deadline)
    : path_(path), deadline_(deadline) {}

PictureInput::~PictureInput() = default;

bool PictureInput::openFile() {
    fd_.reset(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st {};
    if (!fd_.valid() || ::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        setErrorString(QString::fromStdString(
            "cannot read " + path_ + ": " + (!fd_.valid() ? std::strerror(errno) : "not a file")));
        return false;
    }
    size_ = st.st_size;
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void PictureInput::replaceByte(std::uint64_t offset, unsigned char value) {
    replaced_.emplace_back(offset, value);
}

bool PictureInput::seek(qint64 pos) {
    if (pos < 0 || !QIODevice::seek(pos))
        return false;
    offset_ = pos;
    return true;
}

qint64 PictureInput::readData(char* data, qint64 maxSize) {
    if (Clock::now() >= deadline_) {
        ranOutOfTime_ = true;
        setErrorString(QStringLiteral("the decoding took too long"));
        return -1;
    }
    ssize_t n;
    do {
        n = ::pread(fd_.get(), data, static_cast<std::size_t>(maxSize), offset_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    for (const auto& [at, value] : replaced_) {
        if (at >= static_cast<std::uint64_t>(offset_) &&
            at < static_cast<std::uint64_t>(offset_ + n)) {
            data[at - static_cast<std::uint64_t>(offset_)] = static_cast<char>(value);
        }
    }
    offset_ += n;
    return n;
}

qint64 PictureInput::writeData(const char*, qint64) {
    return -1;
}

}  // namespace skv
