#pragma once
// Owns one POSIX file descriptor and closes it when the owner goes (also
// when it is moved over). For code that works on descriptors directly.

namespace files {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    // Gives up ownership without closing.
    int release() noexcept;
    // Closes the descriptor held and takes fd.
    void reset(int fd = -1) noexcept;
    // Closes now: false, with errno set, when closing reported a failure
    // (data written may then be lost).
    bool close() noexcept;

  private:
    int fd_ = -1;
};

}  // namespace files
