#pragma once

#include <QString>

class QObject;

namespace lumerant::test {

// The address of the private session bus that CTest starts for a test
// (lumerant_add_private_bus_test); empty when the test runs without one.
QString privateSessionBus();

// Serves `service` as the desktop's notification service on that bus, through a connection of its
// own named `connectionName` (QDBusConnection(connectionName) reaches it later); whether it could.
bool serveNotifications(QObject &service, const QString &connectionName);

} // namespace lumerant::test
