#include "files/windows/unique_handle.h"

namespace files {

UniqueHandle::~UniqueHandle() {
    reset();
}

UniqueHandle& UniqueHandle::operator=(UniqueHandle&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

HANDLE UniqueHandle::release() noexcept {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
}

void UniqueHandle::reset(HANDLE handle) noexcept {
    if (valid() && handle_ != handle)
        ::CloseHandle(handle_);
    handle_ = handle;
}

bool UniqueHandle::close() noexcept {
    if (!valid())
        return true;
    return ::CloseHandle(release()) != 0;
}

}  // namespace files
