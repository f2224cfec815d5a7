/*
 * Reads the per-test private bus address from the environment and exports an object on it as the
 * desktop notification service.
 */
#include "support/PrivateSessionBus.h"

#include <QDBusConnection>

namespace lumerant::test {

QString privateSessionBus()
{
    return qEnvironmentVariable("LUMERANT_TEST_SESSION_BUS");
}

bool serveNotifications(QObject &service, const QString &connectionName)
{
    QDBusConnection bus = QDBusConnection::connectToBus(privateSessionBus(), connectionName);
    // The object is registered before the service name is claimed, so any client that finds the
    // name also finds the object.
    return bus.isConnected()
           && bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots)
           && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

} // namespace lumerant::test
