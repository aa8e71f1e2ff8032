#pragma once
// Text between the program's UTF-8 strings and the wide (UTF-16) strings of
// the Windows W functions. Ill-formed input becomes U+FFFD, never an error.

#include <filesystem>
#include <string>
#include <string_view>

namespace skv {

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// A path named by UTF-8 text, and the UTF-8 text of a path.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

// The system's sentence for a Win32 error number, without its line end.
std::string windowsErrorText(unsigned long code);

}  // namespace skv
