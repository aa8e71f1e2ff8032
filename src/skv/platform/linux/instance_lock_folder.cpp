#include "instance_lock_folder.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "skv/platform/linux/single_instance_lock.h"

namespace skv {

namespace {

constexpr const char* kSystemRuntimeRoot = "/run/user";

// root/skyvane when root is a folder private to this user.
std::string skyvaneFolderIn(const std::string& root, std::string& why) {
    if (resolvePrivateFolder(root, why).empty())
        return {};
    const std::string real = makePrivateFolder(root + "/skyvane", why);
    return real.empty() ? std::string() : withSlash(real);
}

}  // namespace

std::string instanceLockFolder(const EnvLookup& env, const std::string& runtimeRoot) {
    std::string why;
    if (const char* runtime = env("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] != '\0') {
        if (std::string folder = skyvaneFolderIn(runtime, why); !folder.empty())
            return folder;
        std::cerr << "skv: XDG_RUNTIME_DIR " << runtime << " cannot hold the single-instance lock ("
                  << why << "); looking for another place" << std::endl;
    }
    const std::string own = runtimeRoot + "/" + std::to_string(::geteuid());
    if (::access(own.c_str(), F_OK) == 0) {
        if (std::string folder = skyvaneFolderIn(own, why); !folder.empty())
            return folder;
    }
    const std::string cache = userCacheFolder(env);
    if (cache.empty()) {
        std::cerr << "skv: neither a runtime folder, XDG_CACHE_HOME nor a home folder is known; "
                     "no place for the single-instance lock"
                  << std::endl;
        return {};
    }
    // The cache folder itself may be open to others to read: only its
    // "skyvane" folder must be private.
    const std::string real = makePrivateFolder(cache + "/skyvane", why);
    if (real.empty()) {
        std::cerr << "skv: the folder " << cache
                  << "/skyvane cannot hold the single-instance lock (" << why << ")" << std::endl;
        return {};
    }
    return withSlash(real);
}

std::string instanceLockPath() {
    const std::string folder =
        instanceLockFolder([](const char* name) { return std::getenv(name); }, kSystemRuntimeRoot);
    return folder.empty() ? std::string() : folder + kLockFileName;
}

}  // namespace skv
