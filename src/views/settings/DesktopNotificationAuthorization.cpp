/*
 * Passes each authorization request straight to the notification service check built from the
 * given bus, clock and time limit.
 */
#include "views/settings/DesktopNotificationAuthorization.h"

namespace lumerant {

DesktopNotificationAuthorization::DesktopNotificationAuthorization(QDBusConnection bus, Clock &clock, Clock::Duration timeLimit)
    : m_check(std::move(bus), clock, timeLimit)
{
}

QCoro::Task<bool> DesktopNotificationAuthorization::requestAuthorizationIfNeeded()
{
    return m_check.serviceAnswers();
}

} // namespace lumerant
