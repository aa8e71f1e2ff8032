// skyvane-settings: sets Skyvane's home place, proxy, run at login and
// pictures without the weather application.

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <iostream>

#include "settings/linux/xdg_autostart_entry.h"
#include "settings/settings_window.h"
#include "skv/platform/linux/app_folder.h"
#include "skv/platform/linux/instance_lock_folder.h"
#include "skv/platform/linux/private_temp_folder.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("skyvane-settings");

    skv::SettingsPlaces places;
    // The same application folder and private working folder skv uses: an
    // installed copy sends the user to their own folder.
    const skv::AppPathChoice folder = skv::chooseAppPath();
    for (const std::string& problem : folder.problems)
        std::cerr << "skyvane-settings: " << problem << std::endl;
    places.appPath = folder.appPath;
    if (places.appPath.empty())
        places.appPath = QCoreApplication::applicationDirPath().toStdString();
    places.tempPath = skv::privateTempFolder();
    places.lockPath = skv::instanceLockPath();
    places.skvProgram = QCoreApplication::applicationDirPath().toStdString() + "/skv";
    places.autostartPath = skv::autostartEntryPath();
    QTemporaryDir work(QString::fromStdString(places.tempPath.empty() ? "/tmp/" : places.tempPath) +
                       "settings-XXXXXX");
    if (!work.isValid()) {
        std::cerr << "skyvane-settings: no working folder for fetched pictures can be made: "
                  << work.errorString().toStdString() << std::endl;
        return 1;
    }
    places.workFolder = work.path().toStdString();

    skv::SettingsWindow window(places);
    window.show();
    return QApplication::exec();
}
