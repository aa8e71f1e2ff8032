#include "skv/platform/linux/linux_adapters.h"

#include <QCoreApplication>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "skv/app/limits_file.h"
#include "skv/platform/common/http/transfer_limits.h"
#include "skv/platform/linux/http/curl_http_component.h"
#include "skv/platform/linux/linux_program_ports.h"
#include "skv/platform/linux/lookup/resolver_host_lookup.h"
#include "skv/platform/linux/posix_process_folders.h"
#include "skv/platform/linux/posix_program_end.h"
#include "skv/platform/linux/socket_control_channel.h"
#include "skv/platform/linux/sodium_password_protector.h"
#include "skv/platform/linux/timezone/system_timezone.h"
#include "skv/platform/qt/dbus_desktop_notifier.h"
#include "skv/platform/qt/picture/qt_picture_converter.h"
#include "skv/platform/qt/qt_desktop_session.h"
#include "skv/platform/qt/qt_dialogs.h"
#include "skv/platform/qt/qt_event_pump.h"
#include "skv/platform/qt/qt_metered_connection.h"
#include "skv/platform/qt/qt_screens.h"
#include "skv/platform/qt/qt_tray_icon.h"
#include "skv/platform/qt/qt_update_timer.h"
#include "skv/platform/qt/saturl_dialog.h"
#include "skv/platform/qt/system_clock.h"

namespace skv {

namespace {

ProgramLimits readUserLimits() {
    return readLimitsFile(limitsFilePath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
}

view::ViewChoices readUserViewChoices() {
    return view::readViewChoicesFile(
        view::viewChoicesPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
}

}  // namespace

struct LinuxAdapters::Parts {
    explicit Parts(QWidget& window)
        : tray(&window),
          protector(defaultPasswordKeyFile()),
          limits(readUserLimits()),
          http(pump),
          pictures(limits.maxPicturePixels(), &pump),
          wallpaper(pump),
          appFolder([] { return QCoreApplication::applicationDirPath().toStdString(); }),
          session(window) {
        TransferLimits transfer;
        transfer.maxSeconds = static_cast<long>(limits.maxTransferSeconds);
        transfer.maxBodyBytes = static_cast<std::int64_t>(limits.maxDownloadBytes());
        http.setLimits(transfer);
        // A decode gets as long as a download may take.
        pictures.setDecodeTime(std::chrono::seconds(limits.maxTransferSeconds));
    }

    SystemClock clock;
    QtDialogs dialogs;
    QtEventPump pump;
    QtUpdateTimer timer;
    QtTrayIcon tray;
    PosixProcessFolders folders;
    SodiumPasswordProtector protector;
    PosixProgramEnd end;
    ProgramLimits limits;
    ResolverHostLookup lookup;
    CurlHttpComponent http;
    QtPictureConverter pictures;
    LinuxDesktopWallpaper wallpaper;
    QtSatUrlDialog saturl;
    LinuxInstanceLock lock;
    LinuxAppFolder appFolder;
    SystemTimeZone zone;
    QtDesktopSession session;
    GlibcMemoryReleaser memory;
    DbusDesktopNotifier notices;
    SocketControlChannel control;
    QtScreens screens;
    QtMeteredConnection metered;
    view::ViewChoices viewChoices = readUserViewChoices();
};

LinuxAdapters::LinuxAdapters(QWidget& window) : parts_(std::make_unique<Parts>(window)) {}

LinuxAdapters::~LinuxAdapters() = default;

ProgramAdapters LinuxAdapters::ports() {
    Parts& p = *parts_;
    return {p.tray,      p.tray,      p.timer,    p.dialogs,   p.folders,
            p.protector, p.end,       p.pump,     p.clock,     localeDateTimeSeparators(),
            p.http,      p.lookup,    p.pictures, p.wallpaper, p.saturl,
            p.lock,      p.appFolder, p.zone,     p.session,   p.memory,
            p.notices};
}

PictureSizingAdapters LinuxAdapters::sizing() {
    return {parts_->screens, parts_->metered, parts_->viewChoices};
}

QtTrayIcon& LinuxAdapters::trayIcon() {
    return parts_->tray;
}

QtUpdateTimer& LinuxAdapters::timer1() {
    return parts_->timer;
}

ControlChannel& LinuxAdapters::controlChannel() {
    return parts_->control;
}

std::unique_ptr<LinuxAdapters> makeLinuxAdapters(QWidget& window) {
    return std::make_unique<LinuxAdapters>(window);
}

}  // namespace skv
