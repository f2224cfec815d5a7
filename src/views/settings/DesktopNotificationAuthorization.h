#pragma once

#include <QDBusConnection>

#include "base/Clock.h"
#include "engine/NotificationServiceCheck.h"
#include "views/settings/SettingsServices.h"

namespace lumerant {

// The settings page's notification switch asks the same check as the end-of-batch notification:
// only an answer of the desktop's notification service within the time limit grants.
class DesktopNotificationAuthorization final : public NotificationAuthorization
{
public:
    static constexpr auto defaultTimeLimit = NotificationServiceCheck::defaultTimeLimit;

    explicit DesktopNotificationAuthorization(QDBusConnection bus = QDBusConnection::sessionBus(),
                                              Clock &clock = Clock::system(), Clock::Duration timeLimit = defaultTimeLimit);

    QCoro::Task<bool> requestAuthorizationIfNeeded() override;

private:
    NotificationServiceCheck m_check;
};

} // namespace lumerant
