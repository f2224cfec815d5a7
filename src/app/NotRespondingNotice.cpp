/*
 * Builds the title and the not-responding text once, in the preferences' language, then writes the
 * text to an error device and posts it as a desktop notification.
 */
#include "app/NotRespondingNotice.h"

#include <QIODevice>

#include "localisation/LanguageJoins.h"
#include "localisation/Localizer.h"

namespace lumerant {

NotRespondingNotice::NotRespondingNotice(const Preferences &preferences, QDBusConnection bus, Clock &clock)
    : m_title(Localizer::textFor(preferences, QStringLiteral("app")))
    , m_text(LanguageJoins::named(Localizer::languageFor(preferences),
                                  Localizer::textFor(preferences, QStringLiteral("appNotResponding")), m_title))
    , m_desktop(std::move(bus), clock)
{
}

QCoro::Task<> NotRespondingNotice::tell(QIODevice &errors) const
{
    // Written before the await, so the line appears even if posting the notification never gets an
    // answer.
    errors.write((m_text + QLatin1Char('\n')).toUtf8());
    co_await m_desktop.post(m_title, m_text);
}

} // namespace lumerant
