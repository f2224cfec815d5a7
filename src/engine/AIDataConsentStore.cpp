/*
 * Reads and writes AI-data consent as three preference keys: a version number, an acceptance date,
 * and the key of the consent's earlier form. Consent counts only when the stored version equals
 * currentVersion and a date is also stored. accept writes the version and date and drops the
 * earlier key; revoke removes all three keys.
 */
#include "engine/AIDataConsentStore.h"

#include "base/Preferences.h"

namespace lumerant {

namespace {
const QString versionKey = QStringLiteral("aiDataConsentAcceptedVersion");
const QString dateKey = QStringLiteral("aiDataConsentAcceptedAt");
const QString earlierKey = QStringLiteral("aiDataDisclosureAccepted");
} // namespace

AIDataConsentStore::AIDataConsentStore(Preferences &defaults) : m_defaults(defaults) {}

std::optional<qint64> AIDataConsentStore::acceptedVersion() const
{
    if (!m_defaults.contains(versionKey))
        return std::nullopt;
    // A value of another kind reads as 0: present, but no consent.
    return m_defaults.integer(versionKey).value_or(0);
}

std::optional<QDateTime> AIDataConsentStore::acceptedAt() const
{
    return m_defaults.date(dateKey);
}

bool AIDataConsentStore::hasCurrentConsent() const
{
    // Both conditions must hold: nullopt never equals 5, and a stored version of 5 with no date
    // still fails.
    return acceptedVersion() == currentVersion && acceptedAt().has_value();
}

void AIDataConsentStore::accept(const QDateTime &at)
{
    m_defaults.setInteger(versionKey, currentVersion);
    m_defaults.setDate(dateKey, at);
    // The earlier form's key is dropped on each accept, so it never lingers beside the current
    // version.
    m_defaults.remove(earlierKey);
}

void AIDataConsentStore::revoke()
{
    for (const QString &key : {versionKey, dateKey, earlierKey})
        m_defaults.remove(key);
}

} // namespace lumerant
