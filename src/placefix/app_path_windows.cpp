// placefix's application folder on Windows: the rule of
// skv/platform/windows/windows_app_folder.h (the program's folder when the
// user can write it, otherwise %LOCALAPPDATA%\Skyvane filled from it).

#include "app_path.h"
#include "runtime/diagnostics.h"
#include "runtime/runtime_error.h"
#include "skv/platform/windows/windows_app_folder.h"

namespace placefix {

std::string appPath() {
    const std::filesystem::path program = skv::windowsProgramFolder();
    if (program.empty())
        rt::raise(rt::kPathNotFound, "cannot find the program's own file.");
    const skv::AppFolderReport choice =
        skv::chooseWindowsAppPath(program, skv::localAppDataFolder());
    for (const std::string& problem : choice.problems) rt::report("placefix: " + problem);
    return choice.appPath;
}

}  // namespace placefix
