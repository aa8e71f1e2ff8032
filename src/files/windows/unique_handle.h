#pragma once
// Owns one Windows HANDLE and closes it when the owner goes (also when it
// is moved over). Both INVALID_HANDLE_VALUE and a null handle mean "none".

#include <windows.h>

namespace files {

class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
    ~UniqueHandle();
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept;
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const noexcept { return handle_; }
    bool valid() const noexcept { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    // Gives up ownership without closing.
    HANDLE release() noexcept;
    // Closes the handle held and takes `handle`.
    void reset(HANDLE handle = INVALID_HANDLE_VALUE) noexcept;
    // Closes now: false, with GetLastError set, when closing failed.
    bool close() noexcept;

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace files
