#include "app/NotRespondingNotice.h"

#include <QIODevice>

#include "localisation/Localizer.h"

namespace lumerant {

NotRespondingNotice::NotRespondingNotice(const Preferences &preferences, QDBusConnection bus, Clock &clock)
    : m_title(Localizer::textFor(preferences, QStringLiteral("app")))
    , m_text(Localizer::textFor(preferences, QStringLiteral("appNotResponding")).replace(QLatin1String("%1"), m_title))
    , m_desktop(std::move(bus), clock)
{
}

QCoro::Task<> NotRespondingNotice::tell(QIODevice &errors) const
{
    errors.write((m_text + QLatin1Char('\n')).toUtf8());
    co_await m_desktop.post(m_title, m_text);
}

} // namespace lumerant
