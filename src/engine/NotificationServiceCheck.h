#pragma once

#include <chrono>

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>

#include "base/Clock.h"

namespace lumerant {

// Whether the desktop's notification service (org.freedesktop.Notifications) is there now: it is
// asked for its server information and must answer within the time limit. The desktop asks the
// user nothing, so this answer is the whole authorisation; a flag stored by an earlier run says
// nothing about the service being there today. No bus, no service, an error or silence past the
// limit give false. Notifications are posted through it too, their answer awaited as long.
class NotificationServiceCheck
{
public:
    static constexpr std::chrono::seconds defaultTimeLimit{5};

    explicit NotificationServiceCheck(QDBusConnection bus = QDBusConnection::sessionBus(), Clock &clock = Clock::system(),
                                      Clock::Duration timeLimit = defaultTimeLimit);

    QCoro::Task<bool> serviceAnswers() const;
    // Posts a notification of the application called `title`, with that summary and `body`, no
    // icon, actions or hints and the desktop's own time-out; whether the service took it.
    QCoro::Task<bool> post(const QString &title, const QString &body) const;

private:
    QCoro::Task<bool> answers(QDBusMessage call) const;

    QDBusConnection m_bus;
    Clock *m_clock;
    Clock::Duration m_timeLimit;
};

} // namespace lumerant
