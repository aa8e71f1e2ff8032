#pragma once
// The hidden main window skvfrm: it owns the tray icon, the tray menu
// mnutray, Timer1 and lblProgress, runs the start-up when it loads and the
// shutdown when it unloads. It is never shown.

#include <QLabel>
#include <QMenu>
#include <QWidget>
#include <memory>

#include "skv/app/skvfrm_frame.h"
#include "skv/app/startup_gate.h"
#include "skv/core/context.h"
#include "skv/core/message_log.h"
#include "skv/platform/posix_process_folders.h"
#include "skv/platform/posix_program_end.h"
#include "skv/platform/qt_dialogs.h"
#include "skv/platform/qt_event_pump.h"
#include "skv/platform/qt_tray_icon.h"
#include "skv/platform/qt_update_timer.h"
#include "skv/platform/single_instance_lock.h"
#include "skv/platform/sodium_password_protector.h"
#include "skv/platform/system_clock.h"

class QAction;

namespace skv {

class SkvUpdater;

class Skvfrm : public QWidget {
    Q_OBJECT
  public:
    Skvfrm();
    ~Skvfrm() override;

    enum class LoadOutcome {
        Running,         // start-up completed: the event loop takes over
        Ended,           // ended at start (no preference record, run flag 0)
        AlreadyRunning,  // another skv of this user runs; nothing was changed
    };
    // The load event: the single-instance lock and the application folder,
    // then the preference stage and the start-up frame.
    LoadOutcome load();
    // Asked before load: the first update runs at once after start-up.
    void updateAtStart() { frame_.updateAtStart(); }
    // The unload event: saves the settings and removes the icon when start-up
    // has completed; later calls do nothing.
    void unload();
    // "End Skyvane": the unload, then the end of the program at once.
    void endSkyvane();

    SkvContext& context() { return ctx_; }
    QLabel& lblProgress() { return *lblProgress_; }

  private:
    void releaseMemoryAfterUpdate();
    bool takeInstanceLock();
    void findAppPath();
    // The first start of an installed copy says which home it assumed.
    void greetFirstStart(bool settingsFileExisted);
    void showTrayMenu(const QPoint& pos);
    void removeLeftovers();
    void runMenuCommand(const QAction* chosen);
    void onTimer1Tick();
    void forceUpdate();
    void changeSatelliteUrls();

    SkvContext ctx_;
    SystemClock clock_;
    MessageLog log_;
    QtDialogs dialogs_;
    QtEventPump pump_;
    QtUpdateTimer timer1_;
    QtTrayIcon tray_;
    PosixProcessFolders folders_;
    SodiumPasswordProtector protector_;
    PosixProgramEnd end_;
    SingleInstanceLock instanceLock_;
    SkvFrame frame_;
    // Holds "Change Satellite URLs" and "Force Update" until start-up has finished.
    StartupGate startupGate_;
    bool perUserFolder_ = false;

    QLabel* lblProgress_;
    QMenu mnutray_;
    QAction* cdurl_;
    QAction* fu_;
    QAction* quitit_;
    QAction* exitit_;
    std::unique_ptr<SkvUpdater> updater_;
};

}  // namespace skv
