#pragma once
// The process's folders on Windows: the user's temporary folder
// (GetTempPathW, which is the user's own), the current folder and a check
// that a folder takes new files.

#include "skv/app/process_ports.h"

namespace skv {

class WindowsProcessFolders : public ProcessFolders {
  public:
    // GetTempPathW's folder with its trailing backslash, as UTF-8.
    std::string systemTempPath() override;
    rt::Outcome setCurrentFolder(const std::string& path) override;
    // True when a file can be made in the folder (made and gone at once):
    // its access rules, not its attributes, decide.
    bool isWritableFolder(const std::string& path) override;
};

}  // namespace skv
