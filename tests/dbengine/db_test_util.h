#pragma once
// Helpers for checking the engine's raised errors.

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "runtime/runtime_error.h"

namespace dbtest {

struct Raised {
    std::int32_t number = 0;  // 0 = nothing raised
    std::string description;
};

inline Raised raisedBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const rt::RuntimeError& e) {
        return {e.number(), e.description()};
    }
    return {};
}

// A file's bytes in one read (database files are megabytes; reading them a
// character at a time is slow under the sanitizers).
inline std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

#ifdef _WIN32
// Makes a file unwritable (the read-only attribute); undone when the guard ends.
class WriteProtection {
  public:
    explicit WriteProtection(const std::filesystem::path& file) : file_(file) {
        std::error_code ec;
        std::filesystem::permissions(file_,
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove, ec);
        // Under Wine run by root the attribute does not stop writes.
        ok_ = !ec && !std::fstream(file_, std::ios::in | std::ios::out | std::ios::binary);
    }
    ~WriteProtection() {
        std::error_code ec;
        std::filesystem::permissions(file_, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
    }
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;
    bool ok() const { return ok_; }

  private:
    std::filesystem::path file_;
    bool ok_ = false;
};
#else
// Makes a file unwritable for this process, also for root (through the
// immutable attribute); undone when the guard ends. ok() is false where
// the file system offers neither.
class WriteProtection {
  public:
    explicit WriteProtection(const std::filesystem::path& file) : file_(file) {
        ::chmod(file.c_str(), 0444);
        if (::access(file.c_str(), W_OK) != 0) {
            ok_ = true;
            return;
        }
        immutable_ = setImmutable(true);
        ok_ = immutable_;
    }
    ~WriteProtection() {
        if (immutable_)
            setImmutable(false);
        ::chmod(file_.c_str(), 0644);
    }
    WriteProtection(const WriteProtection&) = delete;
    WriteProtection& operator=(const WriteProtection&) = delete;
    bool ok() const { return ok_; }

  private:
    bool setImmutable(bool on) {
        const int fd = ::open(file_.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
    std::filesystem::path file_;
    bool ok_ = false;
    bool immutable_ = false;
};
#endif

}  // namespace dbtest
