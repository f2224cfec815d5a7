/*
 * Stores each Notify call and answers server-information queries, or withholds the answer when
 * silent is set.
 */
#include "support/RecordingNotificationServer.h"

namespace lumerant::test {

uint RecordingNotificationServer::Notify(const QString &appName, uint, const QString &, const QString &summary,
                                         const QString &body, const QStringList &, const QVariantMap &, int timeout)
{
    received.append({appName, summary, body, timeout});
    // The id is the count after appending, so ids run 1, 2, 3 in call order.
    return static_cast<uint>(received.size());
}

QString RecordingNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    // Counted whether or not it answers, so a test can see the query arrived even when silent.
    ++asked;
    if (silent) {
        // A delayed reply that is never sent leaves the caller waiting until its own time-out.
        setDelayedReply(true);
        return {};
    }
    vendor = QStringLiteral("test");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("recording-server");
}

} // namespace lumerant::test
