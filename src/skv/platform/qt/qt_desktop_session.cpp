#include "skv/platform/qt/qt_desktop_session.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>

namespace skv {

bool QtDesktopSession::trayHostPresent() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

LaunchReport QtDesktopSession::startSettings() {
    const QString settings = QCoreApplication::applicationDirPath() + "/skyvane-settings";
    return {QProcess::startDetached(settings, {}), settings.toStdString()};
}

void QtDesktopSession::later(std::function<void()> command) {
    QTimer::singleShot(0, &owner_, std::move(command));
}

void QtDesktopSession::after(int milliseconds, std::function<void()> command) {
    QTimer::singleShot(milliseconds, &owner_, std::move(command));
}

}  // namespace skv
