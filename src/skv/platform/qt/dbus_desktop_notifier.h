#pragma once
// The desktop notifier over the freedesktop notification service
// (org.freedesktop.Notifications on the session bus): asks the service's
// capabilities, sends one Notify with app_name, summary and body, and the
// action only where the service offers actions; an ActionInvoked for this
// notification's id (never another's) runs the chosen command once. Every
// call is asynchronous and bounded in time, so an absent, failing or silent
// service costs the event loop nothing and ends in `failed`.

#include <QDBusConnection>
#include <QObject>
#include <functional>

#include "skv/app/program_ports.h"

class QDBusPendingCallWatcher;

namespace skv {

class DbusDesktopNotifier : public QObject, public DesktopNotifier {
    Q_OBJECT
  public:
    explicit DbusDesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 int replyTimeoutMs = 10000);
    ~DbusDesktopNotifier() override;

    bool needed() const override { return true; }
    void show(const DesktopNotice& notice, std::function<void()> chosen,
              std::function<void(const std::string& why)> failed) override;

  private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onClosed(uint id, uint reason);

  private:
    void capabilitiesAnswered(QDBusPendingCallWatcher* call);
    void notifyAnswered(QDBusPendingCallWatcher* call);
    void sendNotify(bool withAction);
    void fail(const std::string& why);
    void listen(bool on);
    std::string failureOf(QDBusPendingCallWatcher* call) const;

    QDBusConnection bus_;
    int replyTimeoutMs_;
    DesktopNotice notice_;
    std::function<void()> chosen_;
    std::function<void(const std::string&)> failed_;
    // The service's id of the notification shown; 0 before its answer.
    uint id_ = 0;
    bool listening_ = false;
};

}  // namespace skv
