#include "skvfrm_frame.h"

#include "runtime/diagnostics.h"

namespace skv {

SkvFrame::SkvFrame(SkvContext& ctx, MessageLog& log, FramePorts ports)
    : ctx_(ctx),
      ports_(ports),
      trayStatus_(ctx, ports.tray),
      urlFile_(ctx, ports.dialogs, log, ports.protector) {}

void SkvFrame::startup() {
    trayStatus_.addtrayicon("Skyvane");

    if (const rt::Outcome moved = ports_.folders.setCurrentFolder(ctx_.appPath); !moved.ok()) {
        rt::report("skv: cannot make the application folder " + ctx_.appPath +
                   " the current folder: " + moved.why());
    }
    if (!ports_.folders.isWritableFolder(ctx_.appPath + "/temp")) {
        rt::report("skv: the message log folder " + ctx_.appPath +
                   "/temp is missing or cannot be written; messages will go to stderr");
    }

    ctx_.tempPath = ports_.folders.systemTempPath();
    if (ctx_.tempPath.empty()) {
        rt::report(
            "skv: no private working folder could be found or created; the settings file and "
            "the working pictures are kept in the application folder");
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
