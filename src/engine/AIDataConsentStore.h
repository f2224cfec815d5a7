#pragma once

#include <optional>

#include <QDateTime>

namespace lumerant {

class Preferences;

// Whether the user accepted the current disclosure about sending images and prompts to the AI
// backend. Nothing is sent without it; any other stored version counts as no consent.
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

private:
    Preferences &m_defaults;
};

} // namespace lumerant
