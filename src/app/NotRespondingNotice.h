#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>

#include "base/Clock.h"
#include "engine/NotificationServiceCheck.h"

class QIODevice;

namespace lumerant {

class Preferences;

// Tells the user that the running copy did not take this launch's message in time, so the launch
// ends without bringing the window up: one line on stderr and a desktop notification, in the
// app's language. The desktop's answer is awaited for at most the notification service's time
// limit, and without a session bus only the line is written.
class NotRespondingNotice
{
public:
    explicit NotRespondingNotice(const Preferences &preferences, QDBusConnection bus = QDBusConnection::sessionBus(),
                                 Clock &clock = Clock::system());

    QString title() const { return m_title; }
    QString text() const { return m_text; }

    // Writes the text to `errors`, then posts the notification.
    QCoro::Task<> tell(QIODevice &errors) const;

private:
    QString m_title;
    QString m_text;
    NotificationServiceCheck m_desktop;
};

} // namespace lumerant
