#pragma once

#include <optional>

#include <QDateTime>

namespace lumerant {

class Preferences;

// Whether the user accepted the current disclosure about sending images and prompts to the AI
// backend. Nothing is sent without it; any other stored version counts as no consent. The only
// code that writes the consent's keys.
class AIDataConsentStore
{
public:
    static constexpr qint64 currentVersion = 5;

    explicit AIDataConsentStore(Preferences &defaults);

    std::optional<qint64> acceptedVersion() const;
    std::optional<QDateTime> acceptedAt() const;
    bool hasCurrentConsent() const;
    // Also removes the key of the consent's earlier form.
    void accept(const QDateTime &at);
    // Removes all three keys of the consent, its earlier form included.
    void revoke();

private:
    Preferences &m_defaults;
};

} // namespace lumerant
