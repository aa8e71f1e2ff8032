#include "skvfrm_frame.h"

#include <iostream>

namespace skv {

SkvFrame::SkvFrame(SkvContext& ctx, MessageLog& log, FramePorts ports)
    : ctx_(ctx),
      ports_(ports),
      trayStatus_(ctx, ports.tray),
      urlFile_(ctx, ports.dialogs, log, ports.protector) {}

void SkvFrame::startup() {
    trayStatus_.addtrayicon("Skyvane");

    std::string why;
    if (!ports_.folders.setCurrentFolder(ctx_.appPath, why)) {
        std::cerr << "skv: cannot make the application folder " << ctx_.appPath
                  << " the current folder: " << why << std::endl;
    }
    if (!ports_.folders.isWritableFolder(ctx_.appPath + "/temp")) {
        std::cerr << "skv: the message log folder " << ctx_.appPath
                  << "/temp is missing or cannot be written; messages will go to stderr"
                  << std::endl;
    }

    ctx_.tempPath = ports_.folders.systemTempPath();
    if (ctx_.tempPath.empty()) {
        std::cerr << "skv: no private working folder could be found or created; the settings "
                     "file and the working pictures are kept in the application folder"
                  << std::endl;
    }

    urlFile_.readurlfile();
    ctx_.updatePending = rt::kTrue;
    ports_.timer.setInterval(firstTickMs_);
    ports_.timer.setEnabled(true);
    started_ = true;
}

void SkvFrame::shutdown() {
    if (!started_ || shutDown_)
        return;
    shutDown_ = true;
    urlFile_.writeurlfile();
    trayStatus_.removetrayicon();
}

void SkvFrame::exitit() {
    shutdown();
    ports_.end.endProgram(0);
}

}  // namespace skv
