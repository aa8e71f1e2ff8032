#include "skv/platform/windows/windows_process_folders.h"

#include <windows.h>

#include "skv/platform/windows/wide_text.h"

namespace skv {

std::string WindowsProcessFolders::systemTempPath() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH)
        return {};
    return utf8FromWide(std::wstring_view(buffer, n));
}

rt::Outcome WindowsProcessFolders::setCurrentFolder(const std::string& path) {
    if (::SetCurrentDirectoryW(wideFromUtf8(path).c_str()))
        return rt::Outcome::success();
    return rt::Outcome::failure(windowsErrorText(::GetLastError()));
}

bool WindowsProcessFolders::isWritableFolder(const std::string& path) {
    const std::wstring folder = wideFromUtf8(path);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return false;
    wchar_t probe[MAX_PATH + 1] = {};
    // GetTempFileNameW makes the file, so success means the folder takes files.
    if (::GetTempFileNameW(folder.c_str(), L"skv", 0, probe) == 0)
        return false;
    ::DeleteFileW(probe);
    return true;
}

}  // namespace skv
