#pragma once
// The application folder on Windows: the folder of the program file
// (GetModuleFileNameW), where the databases, the tray icons and temp/ are.

#include <filesystem>

#include "skv/app/program_ports.h"

namespace skv {

// The folder of the running program file, empty when the system does not say.
std::filesystem::path windowsProgramFolder();

class WindowsAppFolder : public AppFolderChooser {
  public:
    AppFolderReport choose() override;
};

}  // namespace skv
