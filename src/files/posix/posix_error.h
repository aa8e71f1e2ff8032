#pragma once
// The error code of the last failed POSIX call.

#include <cerrno>
#include <system_error>

namespace files {

inline std::error_code lastPosixError(int errnoValue = errno) {
    return {errnoValue, std::generic_category()};
}

}  // namespace files
