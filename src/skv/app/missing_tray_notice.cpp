#include "skv/app/missing_tray_notice.h"

#include "runtime/diagnostics.h"

namespace skv {

DesktopNotice missingTrayNotice() {
    return {"Skyvane", "Skyvane is running",
            "Skyvane keeps your desktop picture updated with a current weather-satellite "
            "picture every quarter hour. This desktop shows no tray icon for it: Skyvane "
            "Settings changes the pictures, or stops Skyvane.",
            "Open Skyvane Settings"};
}

void MissingTrayNotice::watch(bool trayHostAtStart) {
    if (trayHostAtStart || !notifier_.needed())
        return;
    session_.after(kTrayHostWaitMs, [this] { showUnlessTrayHost(); });
}

void MissingTrayNotice::showUnlessTrayHost() {
    if (session_.trayHostPresent())
        return;
    notifier_.show(
        missingTrayNotice(),
        [this] {
            const LaunchReport launch = session_.startSettings();
            if (!launch.started)
                rt::report("skv: Skyvane Settings (" + launch.program + ") cannot be started.");
        },
        [](const std::string& why) {
            rt::report("skv: the desktop cannot show Skyvane's notification (" + why +
                       "); Skyvane keeps updating the desktop picture without a tray icon.");
        });
}

}  // namespace skv
