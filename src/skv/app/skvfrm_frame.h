#pragma once
// The start-up frame and the shutdown of the main window skvfrm: tray icon,
// current folder, private working folder, picture addresses, the update
// timer; and on the way out the settings file and the tray icon.

#include "skv/app/password_protector.h"
#include "skv/app/process_ports.h"
#include "skv/app/tray_status.h"
#include "skv/app/url_file.h"
#include "skv/core/context.h"
#include "skv/core/message_log.h"
#include "skv/core/ports.h"

namespace skv {

inline constexpr int kFirstTickMs = 60000;
// The first tick when the update was asked for at start.
inline constexpr int kFirstTickSoonMs = 500;

struct FramePorts {
    TrayIcon& tray;
    UpdateTimer& timer;
    Dialogs& dialogs;
    ProcessFolders& folders;
    PasswordProtector& protector;
    ProgramEnd& end;
};

class SkvFrame {
  public:
    SkvFrame(SkvContext& ctx, MessageLog& log, FramePorts ports);

    // The first update runs at once after start-up instead of a minute later.
    void updateAtStart() { firstTickMs_ = kFirstTickSoonMs; }
    // Runs after the preference stage: icon, folders, settings, timer.
    void startup();
    // The unload: saves the settings and removes the icon, once, and only
    // when start-up has completed.
    void shutdown();
    // "End Skyvane": the shutdown, then the end of the program.
    void exitit();
    // "Quit": does nothing.
    void quitit() {}

    bool started() const { return started_; }
    TrayStatus& trayStatus() { return trayStatus_; }
    UrlFile& urlFile() { return urlFile_; }

  private:
    SkvContext& ctx_;
    FramePorts ports_;
    TrayStatus trayStatus_;
    UrlFile urlFile_;
    int firstTickMs_ = kFirstTickMs;
    bool started_ = false;
    bool shutDown_ = false;
};

}  // namespace skv
