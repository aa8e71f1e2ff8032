#include "skv/platform/qt/picture/descriptor_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace skv {

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

DescriptorOutput::~DescriptorOutput() = default;

bool DescriptorOutput::sync() {
    if (!failure_.empty())
        return false;
    if (::fsync(fd_.get()) != 0 && errno != EINVAL) {
        failure_ = std::strerror(errno);
        return false;
    }
    return true;
}

qint64 DescriptorOutput::readData(char*, qint64) {
    return -1;
}

qint64 DescriptorOutput::writeData(const char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_.get(), data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (failure_.empty())
                failure_ = n < 0 ? std::strerror(errno) : "nothing could be written";
            return -1;
        }
        done += n;
    }
    return done;
}

}  // namespace skv
