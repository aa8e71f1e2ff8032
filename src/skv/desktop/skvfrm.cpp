#include "skvfrm.h"

#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdlib>
#include <iostream>

#include "skv/app/first_start.h"
#include "skv/app/limits_file.h"
#include "skv/app/preference_stage.h"
#include "skv/desktop/skv_updater.h"
#include "skv/platform/free_memory.h"
#include "skv/platform/instance_lock_folder.h"
#include "skv/platform/timezone/system_timezone.h"

namespace skv {

Skvfrm::Skvfrm()
    : log_(ctx_, clock_, localeDateTimeSeparators()),
      tray_(this),
      protector_(defaultPasswordKeyFile()),
      frame_(ctx_, log_, {tray_, timer1_, dialogs_, folders_, protector_, end_}),
      lblProgress_(new QLabel(QStringLiteral("Progress"), this)),
      mnutray_(QStringLiteral("mnutray")) {
    setObjectName(QStringLiteral("skvfrm"));
    setWindowTitle(QStringLiteral("Skyvane"));
    lblProgress_->setObjectName(QStringLiteral("lblProgress"));
    lblProgress_->setTextFormat(Qt::PlainText);
    lblProgress_->hide();
    timer1_.qtimer().setObjectName(QStringLiteral("Timer1"));

    mnutray_.setObjectName(QStringLiteral("mnutray"));
    cdurl_ = mnutray_.addAction(QStringLiteral("Change Satellite URLs"));
    fu_ = mnutray_.addAction(QStringLiteral("Force Update"));
    quitit_ = mnutray_.addAction(QStringLiteral("Quit"));
    exitit_ = mnutray_.addAction(QStringLiteral("End Skyvane"));
    cdurl_->setObjectName(QStringLiteral("cdurl"));
    fu_->setObjectName(QStringLiteral("fu"));
    quitit_->setObjectName(QStringLiteral("quitit"));
    exitit_->setObjectName(QStringLiteral("exitit"));

    connect(&timer1_.qtimer(), &QTimer::timeout, this, &Skvfrm::onTimer1Tick);
    connect(&tray_, &QtTrayIcon::menuRequested, this, [this](const QPoint& pos) {
        // Opened from the event loop, not from inside the tray's own handler.
        QTimer::singleShot(0, this, [this, pos] { showTrayMenu(pos); });
    });
    tray_.exportMenu(mnutray_, [this](QAction* chosen) { runMenuCommand(chosen); });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Skvfrm::unload);

    updater_ = std::make_unique<SkvUpdater>(
        ctx_, UpdaterPorts{dialogs_, pump_, clock_, log_, timer1_, *lblProgress_,
                           [this](const std::string& status, const std::string& tooltip) {
                               frame_.trayStatus().settraystatus(status, tooltip);
                           },
                           [this] { frame_.urlFile().writeurlfile(); },
                           readLimitsFile(limitsFilePath(std::getenv("XDG_CONFIG_HOME"),
                                                         std::getenv("HOME")))});
}

Skvfrm::~Skvfrm() = default;

Skvfrm::LoadOutcome Skvfrm::load() {
    // Before anything is written: a second skv of the same user would undo
    // the first one's settings and fight over its files.
    if (!takeInstanceLock())
        return LoadOutcome::AlreadyRunning;
    findAppPath();

    SystemTimeZone zone;
    if (runPreferenceStage(ctx_, {log_, dialogs_, clock_, zone}) == StageResult::End) {
        return LoadOutcome::Ended;
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        std::cerr << "skv: no system tray is running yet; the icon appears when one starts"
                  << std::endl;
    }
    // Without a private working folder there is nothing to tell a first start by.
    const std::string workingFolder = folders_.systemTempPath();
    const bool settingsFileExisted =
        workingFolder.empty() || ::access((workingFolder + "skvurl.dat").c_str(), F_OK) == 0;
    frame_.startup();
    // Commands chosen while start-up waited run from the event loop, after
    // the load event has returned.
    QTimer::singleShot(0, this, [this] { startupGate_.open(); });
    greetFirstStart(settingsFileExisted);
    return LoadOutcome::Running;
}

bool Skvfrm::takeInstanceLock() {
    const std::string path = instanceLockPath();
    if (path.empty()) {
        std::cerr << "skv: without a private folder for it there is no single-instance lock; "
                     "a second Skyvane of this user would not be noticed"
                  << std::endl;
        return true;
    }
    switch (instanceLock_.acquire(path)) {
        case SingleInstanceLock::Outcome::Held:
            if (!instanceLock_.why().empty()) {
                std::cerr << "skv: the lock file does not name this process ("
                          << instanceLock_.why() << "); other programs cannot reach it"
                          << std::endl;
            }
            return true;
        case SingleInstanceLock::Outcome::HeldByOther:
            std::cerr << "skv: Skyvane is already running for this user";
            if (instanceLock_.holder() > 0)
                std::cerr << " (process " << instanceLock_.holder() << ")";
            std::cerr << "; this second start ends without changing anything." << std::endl;
            return false;
        case SingleInstanceLock::Outcome::Unavailable:
            std::cerr << "skv: cannot take the single-instance lock (" << instanceLock_.why()
                      << "); a second Skyvane of this user would not be noticed" << std::endl;
            return true;
    }
    return true;
}

void Skvfrm::findAppPath() {
    std::string program = programFolder();
    if (program.empty())
        program = QCoreApplication::applicationDirPath().toStdString();
    const AppPathChoice choice =
        chooseAppPath(program, [](const char* name) { return std::getenv(name); });
    for (const std::string& problem : choice.problems) std::cerr << "skv: " << problem << std::endl;
    ctx_.appPath = choice.appPath;
    perUserFolder_ = choice.perUser;
}

void Skvfrm::greetFirstStart(bool settingsFileExisted) {
    const std::string text =
        firstStartGreeting(perUserFolder_, settingsFileExisted, ctx_.userprefs, ctx_.homePosition);
    if (text.empty())
        return;
    tray_.notify("Skyvane", text, [] {
        const QString settings = QCoreApplication::applicationDirPath() + "/skyvane-settings";
        if (!QProcess::startDetached(settings, {}))
            std::cerr << "skv: Skyvane Settings (" << settings.toStdString()
                      << ") cannot be started." << std::endl;
    });
}

void Skvfrm::unload() {
    removeLeftovers();
    frame_.shutdown();
}

void Skvfrm::endSkyvane() {
    removeLeftovers();
    frame_.exitit();
}

void Skvfrm::removeLeftovers() {
    if (frame_.started())
        updater_->removeLeftoverPictures();
}

void Skvfrm::showTrayMenu(const QPoint& pos) {
    // The menu is modal: the chosen command runs after it has closed.
    runMenuCommand(mnutray_.exec(pos));
}

void Skvfrm::runMenuCommand(const QAction* chosen) {
    // "End Skyvane" ends at once, as an end signal does, also while start-up
    // waits in a box; the two commands that need the addresses wait for it.
    if (chosen == cdurl_) {
        startupGate_.run("Change Satellite URLs", [this] { changeSatelliteUrls(); });
    } else if (chosen == fu_) {
        startupGate_.run("Force Update", [this] { forceUpdate(); });
    } else if (chosen == quitit_) {
        frame_.quitit();
    } else if (chosen == exitit_) {
        endSkyvane();
    }
}

// Once an update's workers have let go of the decoded picture its pages go
// back to the system, so skv stays near its start-up size between updates.
void Skvfrm::releaseMemoryAfterUpdate() {
    releaseFreeMemory();
}

void Skvfrm::onTimer1Tick() {
    updater_->cycle().onTick();
    releaseMemoryAfterUpdate();
}

void Skvfrm::forceUpdate() {
    updater_->cycle().forceUpdate();
    releaseMemoryAfterUpdate();
}

void Skvfrm::changeSatelliteUrls() {
    updater_->cycle().changeSatelliteUrls();
    releaseMemoryAfterUpdate();
}

}  // namespace skv
