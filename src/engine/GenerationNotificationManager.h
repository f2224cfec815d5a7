#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>

#include "base/Clock.h"
#include "engine/NotificationServiceCheck.h"
#include "model/AppLanguage.h"

namespace lumerant {

class Preferences;

// How a finished batch went, for the body of its notification.
class GenerationNotificationOutcome
{
public:
    enum class Kind { succeeded, failed, partial };

    static GenerationNotificationOutcome from(qint64 successes, qint64 failures);

    Kind kind() const { return m_kind; }
    QString localizedBody(AppLanguage language) const;

private:
    GenerationNotificationOutcome(Kind kind, qint64 first, qint64 second) : m_kind(kind), m_first(first), m_second(second) {}

    Kind m_kind;
    qint64 m_first;
    qint64 m_second;
};

// The end-of-batch notification, posted through the desktop's notification service
// (org.freedesktop.Notifications). The desktop asks no permission of its own: notifications are
// allowed while the service answers (NotificationServiceCheck), asked again each time. Without a
// session bus nothing is posted and nothing fails.
class GenerationNotificationManager
{
public:
    static inline const QString enabledKey = QStringLiteral("aiGenerationNotificationsEnabled");

    explicit GenerationNotificationManager(Preferences &defaults, QDBusConnection bus = QDBusConnection::sessionBus(),
                                           Clock &clock = Clock::system());

    // Whether notifications may be shown: the notification service answered in time.
    QCoro::Task<bool> requestAuthorizationIfNeeded();
    // Posts the notification when the setting is on and authorisation holds; never fails.
    QCoro::Task<> deliverCompletionIfEnabled(qint64 successes, qint64 failures);

private:
    Preferences &m_defaults;
    NotificationServiceCheck m_check;
};

} // namespace lumerant
