#pragma once
// Win32 error numbers as the file layer reports them: the common file
// failures as std::errc values (as on every system), the rest in the
// system category.

#include <windows.h>

#include <system_error>

namespace files {

std::error_code windowsError(DWORD code);

inline std::error_code lastWindowsError() {
    return windowsError(::GetLastError());
}

}  // namespace files
