/*
 * Reads and revokes the data consent through a consent store made over the given preferences on
 * each call; once those preferences are destroyed, it reports no accepted version and revoking
 * does nothing.
 */
#include "views/settings/PreferencesConsentRecord.h"

#include "base/Preferences.h"
#include "engine/AIDataConsentStore.h"

namespace lumerant {

PreferencesConsentRecord::PreferencesConsentRecord(Preferences &preferences) : m_preferences(&preferences) {}

std::optional<qint64> PreferencesConsentRecord::acceptedVersion() const
{
    if (!m_preferences)
        return std::nullopt;
    return AIDataConsentStore(*m_preferences).acceptedVersion();
}

void PreferencesConsentRecord::revoke()
{
    if (!m_preferences)
        return;
    AIDataConsentStore(*m_preferences).revoke();
}

} // namespace lumerant
