#include "posix_process_folders.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "skv/platform/private_temp_folder.h"

namespace skv {

std::string PosixProcessFolders::systemTempPath() {
    return privateTempFolder();
}

bool PosixProcessFolders::setCurrentFolder(const std::string& path, std::string& why) {
    if (::chdir(path.c_str()) == 0)
        return true;
    why = std::strerror(errno);
    return false;
}

bool PosixProcessFolders::isWritableFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::string programFolder() {
    char buf[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return {};
    std::string exe(buf, static_cast<std::size_t>(n));
    const std::size_t slash = exe.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : exe.substr(0, slash);
}

}  // namespace skv
