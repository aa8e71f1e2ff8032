#include "skv/platform/qt/dbus_desktop_notifier.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <utility>

namespace skv {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// "default" is what a click on the notification itself runs; the second key
// is the button the service draws with the label.
const QString kDefaultAction = QStringLiteral("default");
const QString kSettingsAction = QStringLiteral("settings");

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

std::string duration(int ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

DbusDesktopNotifier::DbusDesktopNotifier(QDBusConnection bus, int replyTimeoutMs)
    : bus_(std::move(bus)), replyTimeoutMs_(replyTimeoutMs) {}

DbusDesktopNotifier::~DbusDesktopNotifier() {
    listen(false);
}

void DbusDesktopNotifier::show(const DesktopNotice& notice, std::function<void()> chosen,
                               std::function<void(const std::string& why)> failed) {
    notice_ = notice;
    chosen_ = std::move(chosen);
    failed_ = std::move(failed);
    id_ = 0;
    if (!bus_.isConnected()) {
        fail("there is no session bus");
        return;
    }
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("GetCapabilities"));
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(ask, replyTimeoutMs_), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            &DbusDesktopNotifier::capabilitiesAnswered);
}

void DbusDesktopNotifier::capabilitiesAnswered(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QStringList> reply = *call;
    if (reply.isError()) {
        fail(failureOf(call));
        return;
    }
    sendNotify(reply.value().contains(QStringLiteral("actions")) && !notice_.actionLabel.empty());
}

void DbusDesktopNotifier::sendNotify(bool withAction) {
    QStringList actions;
    if (withAction) {
        // Listening before the notification exists, so no answer is missed.
        listen(true);
        actions << kDefaultAction << qt(notice_.actionLabel) << kSettingsAction
                << qt(notice_.actionLabel);
    }
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("skyvane")}};
    notify << qt(notice_.appName) << uint{0} << QStringLiteral("skyvane") << qt(notice_.summary)
           << qt(notice_.body) << actions << hints << int{-1};
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(notify, replyTimeoutMs_), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &DbusDesktopNotifier::notifyAnswered);
}

void DbusDesktopNotifier::notifyAnswered(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        fail(failureOf(call));
        return;
    }
    id_ = reply.value();
}

void DbusDesktopNotifier::onActionInvoked(uint id, const QString& actionKey) {
    if (id_ == 0 || id != id_ || (actionKey != kDefaultAction && actionKey != kSettingsAction))
        return;
    // Once: the notification has done its work.
    listen(false);
    if (auto chosen = std::exchange(chosen_, nullptr))
        chosen();
}

void DbusDesktopNotifier::onClosed(uint id, uint) {
    if (id_ != 0 && id == id_)
        listen(false);
}

void DbusDesktopNotifier::fail(const std::string& why) {
    listen(false);
    if (auto failed = std::exchange(failed_, nullptr))
        failed(why);
}

void DbusDesktopNotifier::listen(bool on) {
    if (on == listening_)
        return;
    listening_ = on;
    const QString invoked = QStringLiteral("ActionInvoked");
    const QString closed = QStringLiteral("NotificationClosed");
    if (on) {
        bus_.connect(kService, kPath, kInterface, invoked, this,
                     SLOT(onActionInvoked(uint, QString)));
        bus_.connect(kService, kPath, kInterface, closed, this, SLOT(onClosed(uint, uint)));
    } else {
        bus_.disconnect(kService, kPath, kInterface, invoked, this,
                        SLOT(onActionInvoked(uint, QString)));
        bus_.disconnect(kService, kPath, kInterface, closed, this, SLOT(onClosed(uint, uint)));
    }
}

std::string DbusDesktopNotifier::failureOf(QDBusPendingCallWatcher* call) const {
    const QDBusError error = call->error();
    switch (error.type()) {
        case QDBusError::ServiceUnknown:
            return "no notification service runs on the session bus";
        case QDBusError::NoReply:
        case QDBusError::Timeout:
        case QDBusError::TimedOut:
            return "the notification service did not answer within " + duration(replyTimeoutMs_);
        default:
            return "the notification service answered " + error.name().toStdString() + ": " +
                   error.message().toStdString();
    }
}

}  // namespace skv
