#include "engine/NotificationServiceCheck.h"

#include <memory>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include "base/CancelToken.h"

namespace lumerant {

NotificationServiceCheck::NotificationServiceCheck(QDBusConnection bus, Clock &clock, Clock::Duration timeLimit)
    : m_bus(std::move(bus)), m_clock(&clock), m_timeLimit(timeLimit)
{
}

QCoro::Task<bool> NotificationServiceCheck::serviceAnswers() const
{
    if (!m_bus.isConnected())
        co_return false;
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    const QDBusMessage ask = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"), service,
                                                            QStringLiteral("GetServerInformation"));
    // The limit runs on the injectable clock; the answer ends the wait by cancelling it. The bus's
    // own time-out stays as a backstop so that no call lingers for ever.
    const CancelToken answered = CancelToken::create();
    const auto granted = std::make_shared<bool>(false);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask));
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
