/*
 * Turns a batch's counts of successes and failures into a localized notification body, and posts
 * it when the stored setting is on and the notification service answers. An outcome holds up to
 * two counts. m_first chooses the count-dependent text key and fills %1. m_second fills %2 and is
 * non-zero only for a partial batch.
 */
#include "engine/GenerationNotificationManager.h"

#include "base/Preferences.h"
#include "localisation/Localizer.h"

namespace lumerant {

namespace {

// A batch that went one way counts its images, in the singular for one.
QString bodyKey(GenerationNotificationOutcome::Kind kind, qint64 count)
{
    switch (kind) {
    case GenerationNotificationOutcome::Kind::succeeded:
        return Localizer::countKey(QStringLiteral("generationSucceededNotice"), count);
    case GenerationNotificationOutcome::Kind::failed:
        return Localizer::countKey(QStringLiteral("generationFailedNotice"), count);
    case GenerationNotificationOutcome::Kind::partial:
        return QStringLiteral("generationPartialNotice");
    }
    return {};
}

} // namespace

// 3 successes and 0 failures give succeeded with 3; 0 and 2 give failed with 2; 3 and 2 give
// partial with 3 and 2. Negative successes with no failures are clamped to 0.
GenerationNotificationOutcome GenerationNotificationOutcome::from(qint64 successes, qint64 failures)
{
    if (failures < 1)
        return {Kind::succeeded, std::max<qint64>(successes, 0), 0};
    if (successes < 1)
        return {Kind::failed, failures, 0};
    return {Kind::partial, successes, failures};
}

QString GenerationNotificationOutcome::localizedBody(AppLanguage language) const
{
    const QString key = bodyKey(m_kind, m_first);
    QString text = Localizer::tableText(key, language);
    return text.replace(QLatin1String("%1"), Localizer::number(m_first, language))
        .replace(QLatin1String("%2"), Localizer::number(m_second, language));
}

GenerationNotificationManager::GenerationNotificationManager(Preferences &defaults, QDBusConnection bus, Clock &clock)
    : m_defaults(defaults), m_check(std::move(bus), clock)
{
}

QCoro::Task<bool> GenerationNotificationManager::requestAuthorizationIfNeeded()
{
    return m_check.serviceAnswers();
}

QCoro::Task<> GenerationNotificationManager::deliverCompletionIfEnabled(qint64 successes, qint64 failures)
{
    // A missing setting counts as off, and the service is asked nothing then.
    if (!m_defaults.boolean(enabledKey).value_or(false))
        co_return;
    const bool allowed = co_await requestAuthorizationIfNeeded();
    if (!allowed)
        co_return;
    const QString title = Localizer::textFor(m_defaults, QStringLiteral("app"));
    const QString body = GenerationNotificationOutcome::from(successes, failures).localizedBody(Localizer::languageFor(m_defaults));
    co_await m_check.post(title, body);
}

} // namespace lumerant
