#include "app_path.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runtime/runtime_error.h"

namespace placefix {

std::string programFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        rt::raise(rt::kPathNotFound, "cannot find the program's own file: " + ec.message());
    }
    return exe.parent_path().string();
}

}  // namespace placefix
