#pragma once
// The one notice of a run on a desktop without a notification area: when no
// tray host has appeared a while after start, the desktop's own notification
// service says what skv does without its icon and offers Skyvane Settings.
// Once a start, never repeated; nothing when a tray host appears in time.

#include <string>

#include "skv/app/program_ports.h"

namespace skv {

// How long after start a tray host may still appear before the notice goes.
inline constexpr int kTrayHostWaitMs = 10000;

class MissingTrayNotice {
  public:
    MissingTrayNotice(DesktopSession& session, DesktopNotifier& notifier)
        : session_(session), notifier_(notifier) {}

    // At start, after the first look for a tray host.
    void watch(bool trayHostAtStart);

  private:
    void showUnlessTrayHost();

    DesktopSession& session_;
    DesktopNotifier& notifier_;
};

// What the notice says.
DesktopNotice missingTrayNotice();

}  // namespace skv
