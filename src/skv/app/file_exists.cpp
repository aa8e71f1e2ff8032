#include "file_exists.h"

#include <sys/stat.h>

#include <cerrno>

#include "runtime/runtime_error.h"

namespace skv {

namespace {

bool isHiddenName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return start < path.size() && path[start] == '.';
}

}  // namespace

bool fileexists(Dialogs& dialogs, const std::string& thefile) {
    struct stat st {};
    if (!thefile.empty() && ::stat(thefile.c_str(), &st) == 0) {
        return S_ISREG(st.st_mode) && !isHiddenName(thefile);
    }
    const int err = thefile.empty() ? EINVAL : errno;
    if (err == ENOENT || err == ENOTDIR)
        return false;
    const std::int32_t number = err == EINVAL ? rt::kBadFileNameOrNumber : rt::fileErrorNumber(err);
    if (number != rt::kBadFileNameOrNumber) {
        dialogs.messageBox("fileexists error", "Skyvane", BoxIcon::None, BoxButtons::Ok);
    }
    return false;
}

}  // namespace skv
