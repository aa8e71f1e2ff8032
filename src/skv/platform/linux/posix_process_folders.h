#pragma once
// The process's folders on this system.

#include "skv/app/process_ports.h"
#include "skv/platform/linux/app_folder.h"

namespace skv {

class PosixProcessFolders : public ProcessFolders {
  public:
    std::string systemTempPath() override;
    bool setCurrentFolder(const std::string& path, std::string& why) override;
    bool isWritableFolder(const std::string& path) override;

  private:
    std::string tempPath_;
    bool tempPathFound_ = false;
};

}  // namespace skv
