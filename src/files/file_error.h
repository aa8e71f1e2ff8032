#pragma once
// How the file layer reports a failure: a std::error_code. Every
// implementation reports the common failures (missing file, permission,
// full disk, ...) as std::errc values, so callers compare portably.

#include <cstdint>
#include <system_error>

namespace files {

// True for a file that is not there: no such file, or a folder on the way
// that is no folder.
bool isMissing(const std::error_code& error);

// The runtime's file error number for a failure (53, 76, 70, 61, 75, ...).
std::int32_t fileErrorNumber(const std::error_code& error);

}  // namespace files
