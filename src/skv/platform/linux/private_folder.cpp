#include "private_folder.h"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace skv {

namespace {
bool ownedByUsOrRoot(const struct stat& st) {
    return st.st_uid == ::geteuid() || st.st_uid == 0;
}

// A symbolic link on the way that another user owns can be pointed
// elsewhere by that user at any time.
bool linksOnTheWayAreOurs(const std::string& path, std::string& why) {
    for (std::size_t pos = 0; pos != std::string::npos;) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        struct stat st {};
        if (::lstat(part.c_str(), &st) != 0)
            return true;  // the check of the real path explains what is missing
        if (S_ISLNK(st.st_mode) && !ownedByUsOrRoot(st)) {
            why = "the symbolic link " + part + " belongs to another user";
            return false;
        }
    }
    return true;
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

std::string resolvePrivateFolder(const std::string& path, std::string& why) {
    if (path.empty() || path[0] != '/') {
        why = "it is not an absolute path";
        return {};
    }
    if (!linksOnTheWayAreOurs(path, why))
        return {};
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
        why = std::strerror(errno);
        return {};
    }
    const std::string real = resolved;
    for (std::size_t pos = 0; pos != std::string::npos;) {
        pos = real.find('/', pos + 1);
        const std::string part = pos == 0 ? "/" : real.substr(0, pos);
        struct stat st {};
        if (::lstat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            why = part + " is not a folder";
            return {};
        }
        if (pos == std::string::npos) {
            if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
                why = real + " is not owned by this user with mode 0700";
                return {};
            }
        } else if (!ownedByUsOrRoot(st) ||
                   ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)) {
            why = "another user can change the folder " + part;
            return {};
        }
    }
    return real;
}

std::string makePrivateFolder(const std::string& folder, std::string& why) {
    if (!makeFolders(folder, why))
        return {};
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0) {
        // Our own folder with loose rights (made by hand or an older tool).
        ::chmod(folder.c_str(), 0700);
    }
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = folder + " is not a folder";
        return {};
    }
    return resolvePrivateFolder(folder, why);
}

std::string userCacheFolder(const EnvLookup& env) {
    std::string cache;
    if (const char* xdg = env("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
        cache = xdg;
    } else if (const std::string home = homeFolder(env); !home.empty()) {
        cache = home + "/.cache";
    }
    while (cache.size() > 1 && cache.back() == '/') cache.pop_back();
    return cache;
}

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

}  // namespace skv
