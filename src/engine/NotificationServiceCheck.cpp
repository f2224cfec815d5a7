#include "engine/NotificationServiceCheck.h"

#include <memory>

#include <QDBusPendingCallWatcher>
#include <QVariantMap>

#include "base/CancelToken.h"

namespace lumerant {
namespace {

const QString notificationService = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage notificationCall(const QString &method)
{
    return QDBusMessage::createMethodCall(notificationService, QStringLiteral("/org/freedesktop/Notifications"),
                                          notificationService, method);
}

} // namespace

NotificationServiceCheck::NotificationServiceCheck(QDBusConnection bus, Clock &clock, Clock::Duration timeLimit)
    : m_bus(std::move(bus)), m_clock(&clock), m_timeLimit(timeLimit)
{
}

QCoro::Task<bool> NotificationServiceCheck::serviceAnswers() const
{
    return answers(notificationCall(QStringLiteral("GetServerInformation")));
}

QCoro::Task<bool> NotificationServiceCheck::post(const QString &title, const QString &body) const
{
    QDBusMessage notify = notificationCall(QStringLiteral("Notify"));
    notify << title << quint32(0) << QString() << title << body << QStringList() << QVariantMap{} << qint32(-1);
    return answers(std::move(notify));
}

QCoro::Task<bool> NotificationServiceCheck::answers(QDBusMessage call) const
{
    if (!m_bus.isConnected())
        co_return false;
    // The limit runs on the injectable clock; the answer ends the wait by cancelling it. The bus's
    // own time-out stays as a backstop so that no call lingers for ever.
    const CancelToken answered = CancelToken::create();
    const auto granted = std::make_shared<bool>(false);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, granted, answered] {
        *granted = watcher->reply().type() == QDBusMessage::ReplyMessage;
        answered.cancel();
        watcher->deleteLater();
    });
    // Nothing of this object is touched after the wait: the check may be gone by then.
    Clock *clock = m_clock;
    const bool timedOut = co_await clock->sleep(m_timeLimit, answered);
    if (timedOut)
        co_return false;
    co_return *granted;
}

} // namespace lumerant
