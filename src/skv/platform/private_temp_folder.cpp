#include "private_temp_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace skv {

namespace {

bool isPrivateFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// Creates each missing folder of path; the last one gets mode 0700.
bool makeFolders(const std::string& path, std::string& why) {
    for (std::size_t pos = 1; pos != std::string::npos;) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        const mode_t mode = pos == std::string::npos ? 0700 : 0755;
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
            why = part + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::string homeFolder(const EnvLookup& env) {
    if (const char* home = env("HOME"); home != nullptr && home[0] == '/')
        return home;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return {};
}

}  // namespace

std::string privateTempFolder(const EnvLookup& env) {
    if (const char* tmpdir = env("TMPDIR"); tmpdir != nullptr && tmpdir[0] != '\0') {
        if (isPrivateFolder(tmpdir))
            return withSlash(tmpdir);
        std::cerr << "skv: TMPDIR " << tmpdir
                  << " is not a folder private to this user (owned by the user, mode 0700); "
                     "using the user's cache folder instead"
                  << std::endl;
    }
    std::string cache;
    if (const char* xdg = env("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
        cache = xdg;
    } else if (const std::string home = homeFolder(env); !home.empty()) {
        cache = home + "/.cache";
    } else {
        std::cerr << "skv: neither XDG_CACHE_HOME nor a home folder is known; no private "
                     "working folder"
                  << std::endl;
        return {};
    }
    while (cache.size() > 1 && cache.back() == '/') cache.pop_back();
    const std::string folder = cache + "/skyvane/tmp";
    std::string why;
    if (!makeFolders(folder, why)) {
        std::cerr << "skv: cannot create the working folder " << folder << ": " << why << std::endl;
        return {};
    }
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0) {
        // Our own folder with loose rights (made by hand or an older tool).
        ::chmod(folder.c_str(), 0700);
    }
    if (!isPrivateFolder(folder)) {
        std::cerr << "skv: the working folder " << folder
                  << " is not a folder private to this user; not using it" << std::endl;
        return {};
    }
    return folder + "/";
}

std::string privateTempFolder() {
    return privateTempFolder([](const char* name) { return std::getenv(name); });
}

}  // namespace skv
