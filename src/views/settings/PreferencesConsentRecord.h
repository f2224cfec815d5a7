#pragma once

#include <QPointer>

#include "views/settings/SettingsServices.h"

namespace lumerant {

class Preferences;

// The consent as the engine's consent store keeps it in the given preferences.
class PreferencesConsentRecord final : public ConsentRecord
{
public:
    explicit PreferencesConsentRecord(Preferences &preferences);

    std::optional<qint64> acceptedVersion() const override;
    void revoke() override;

private:
    QPointer<Preferences> m_preferences;
};

} // namespace lumerant
