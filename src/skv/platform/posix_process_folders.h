#pragma once
// The process's folders on this system.

#include "skv/app/process_ports.h"

namespace skv {

class PosixProcessFolders : public ProcessFolders {
  public:
    std::string systemTempPath() override;
    bool setCurrentFolder(const std::string& path, std::string& why) override;
    bool isWritableFolder(const std::string& path) override;
};

// The folder that holds the running program file (resolved, no trailing
// separator), or the empty text when the system does not say.
std::string programFolder();

}  // namespace skv
