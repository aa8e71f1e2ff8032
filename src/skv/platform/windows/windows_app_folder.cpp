#include "skv/platform/windows/windows_app_folder.h"

#include <windows.h>

#include <string>

#include "skv/platform/windows/wide_text.h"

namespace skv {

std::filesystem::path windowsProgramFolder() {
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, file.data(), static_cast<DWORD>(file.size()));
        if (n == 0)
            return {};
        if (n < file.size()) {
            file.resize(n);
            return std::filesystem::path(file).parent_path();
        }
        file.resize(file.size() * 2);  // cut short: a longer path
    }
}

AppFolderReport WindowsAppFolder::choose() {
    AppFolderReport report;
    report.appPath = utf8FromPath(windowsProgramFolder());
    if (report.appPath.empty())
        report.problems.push_back("Windows does not say where this program's file is.");
    return report;
}

}  // namespace skv
