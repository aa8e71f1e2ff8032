#include "private_temp_folder.h"

#include <cstdlib>
#include <iostream>

#include "skv/platform/linux/private_folder.h"

namespace skv {

std::string privateTempFolder(const EnvLookup& env) {
    if (const char* tmpdir = env("TMPDIR"); tmpdir != nullptr && tmpdir[0] != '\0') {
        std::string why;
        if (const std::string real = resolvePrivateFolder(tmpdir, why); !real.empty())
            return withSlash(real);
        std::cerr << "skv: TMPDIR " << tmpdir << " is not a folder private to this user (" << why
                  << "); using the user's cache folder instead" << std::endl;
    }
    const std::string cache = userCacheFolder(env);
    if (cache.empty()) {
        std::cerr << "skv: neither XDG_CACHE_HOME nor a home folder is known; no private "
                     "working folder"
                  << std::endl;
        return {};
    }
    const std::string folder = cache + "/skyvane/tmp";
    std::string why;
    const std::string real = makePrivateFolder(folder, why);
    if (real.empty()) {
        std::cerr << "skv: the working folder " << folder
                  << " cannot be made private to this user (" << why << "); not using it"
                  << std::endl;
        return {};
    }
    return withSlash(real);
}

std::string privateTempFolder() {
    return privateTempFolder([](const char* name) { return std::getenv(name); });
}

}  // namespace skv
