#include "app_path.h"

#include <cstdlib>
#include <iostream>

#include "runtime/runtime_error.h"
#include "skv/platform/linux/app_folder.h"

namespace placefix {

std::string appPath() {
    const std::string program = skv::programFolder();
    if (program.empty())
        rt::raise(rt::kPathNotFound, "cannot find the program's own file.");
    const skv::AppPathChoice choice =
        skv::chooseAppPath(program, [](const char* name) { return std::getenv(name); });
    for (const std::string& problem : choice.problems) {
        std::cerr << "placefix: " << problem << std::endl;
    }
    return choice.appPath;
}

}  // namespace placefix
