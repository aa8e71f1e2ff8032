#include "posix_process_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "skv/platform/linux/private_temp_folder.h"

namespace skv {

std::string PosixProcessFolders::systemTempPath() {
    // Found once: the folder does not change while the program runs.
    if (!tempPathFound_) {
        tempPath_ = privateTempFolder();
        tempPathFound_ = true;
    }
    return tempPath_;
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

}  // namespace skv
