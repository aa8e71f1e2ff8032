#include "skv/platform/qt/qt_metered_connection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace skv {

view::Metering QtMeteredConnection::metering() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return view::Metering::Unknown;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.NetworkManager"),
        QStringLiteral("/org/freedesktop/NetworkManager"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.NetworkManager") << QStringLiteral("Metered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kMeteredAnswerMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return view::Metering::Unknown;
    const QVariant value = reply.arguments().front().value<QDBusVariant>().variant();
    // NetworkManager's NMMetered is an unsigned 32-bit number.
    if (value.typeId() != QMetaType::UInt)
        return view::Metering::Unknown;
    return view::meteringFromNetworkManager(value.toUInt());
}

}  // namespace skv
