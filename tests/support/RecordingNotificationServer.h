#pragma once

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace lumerant::test {

// The desktop's notification service as the test's own object on a private session bus: it
// answers the calls the app makes (or, told so, leaves the server-information call unanswered)
// and records every notification.
class RecordingNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    bool silent = false;
    int asked = 0;

    struct Received
    {
        QString appName;
        QString summary;
        QString body;
        qint32 timeout = 0;
    };

    QList<Received> received;

public Q_SLOTS:
    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int timeout);
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);
};

} // namespace lumerant::test
