#pragma once

#include <chrono>

#include <QDBusConnection>

#include "base/Clock.h"
#include "views/SettingsServices.h"

namespace lumerant {

// Asks the desktop's notification service (org.freedesktop.Notifications) for its server
// information on every request. Only an answer within the time limit grants: a flag stored by an
// earlier run says nothing about the service being there now. No bus, no service, an error or
// silence past the limit give false.
class DesktopNotificationAuthorization final : public NotificationAuthorization
{
public:
    static constexpr std::chrono::seconds defaultTimeLimit{5};

    explicit DesktopNotificationAuthorization(QDBusConnection bus = QDBusConnection::sessionBus(),
                                              Clock &clock = Clock::system(), Clock::Duration timeLimit = defaultTimeLimit);

    QCoro::Task<bool> requestAuthorizationIfNeeded() override;

private:
    QDBusConnection m_bus;
    Clock &m_clock;
    Clock::Duration m_timeLimit;
};

} // namespace lumerant
