#include "file_exists.h"

#include "files/file_error.h"
#include "files/file_kind.h"
#include "runtime/runtime_error.h"

namespace skv {

namespace {

bool isHiddenName(const std::string& path) {
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("/\\");  // both separators name folders
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return start < path.size() && path[start] == '.';
}

}  // namespace

bool fileexists(Dialogs& dialogs, const std::string& thefile) {
    if (thefile.empty())
        return false;  // no name: "Bad file name or number", which shows no box
    std::error_code error;
    const std::optional<files::FileKind> kind = files::fileKind(thefile, error);
    if (kind)
        return *kind == files::FileKind::Regular && !isHiddenName(thefile);
    if (files::fileErrorNumber(error) != rt::kBadFileNameOrNumber) {
        dialogs.messageBox("fileexists error", "Skyvane", BoxIcon::None, BoxButtons::Ok);
    }
    return false;
}

}  // namespace skv
