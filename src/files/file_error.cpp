#include "files/file_error.h"

#include "runtime/runtime_error.h"

namespace files {

bool isMissing(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

std::int32_t fileErrorNumber(const std::error_code& error) {
    // std::errc values are the C library's errno values.
    if (error.category() == std::generic_category())
        return rt::fileErrorNumber(error.value());
    return rt::kPathFileAccessError;
}

}  // namespace files
