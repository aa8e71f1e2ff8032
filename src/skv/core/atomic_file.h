#pragma once
// Replaces a file's whole content atomically: the new bytes go to a sibling
// file that is flushed and then renamed over the old one, so a crash or a
// full disk never leaves half a file behind.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace skv {

// Raises rt::RuntimeError with a file error number (76 path not found,
// 70 permission denied, 61 disk full, ...) when the file cannot be written;
// the old file is then left as it was.
void replaceFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0644);

}  // namespace skv
