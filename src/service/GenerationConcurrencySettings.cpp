/*
 * Keeps the user's limit of generation requests in flight in the preferences, clamped to 1 to 3,
 * and passes each change to the coordinator through updateLimit(). A set of session IDs counts the
 * running sessions, and update() does nothing while that set is non-empty.
 */
#include "service/GenerationConcurrencySettings.h"

#include <algorithm>

#include "base/Preferences.h"
#include "service/GenerationRequestCoordinator.h"

namespace lumerant {

namespace {

int clampedLimit(qint64 value)
{
    // Out-of-range values are pulled to the nearest bound: 0 becomes 1 and 7 becomes 3.
    return static_cast<int>(std::clamp<qint64>(value, 1, 3));
}

} // namespace

GenerationConcurrencySettings::GenerationConcurrencySettings(Preferences &defaults,
                                                             GenerationRequestCoordinator &gate, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_gate(&gate)
{
    const std::optional<qint64> stored = m_defaults.integer(preferenceKey);
    // A missing value is nullopt, which is never equal to an int, so it is written back as 3.
    m_value = stored ? clampedLimit(*stored) : defaultValue;
    // Normalised once per launch, so an out-of-range or missing value never lingers.
    if (stored != m_value)
        m_defaults.setInteger(preferenceKey, m_value);
}

void GenerationConcurrencySettings::update(qint64 value)
{
    if (m_activeSessions > 0)
        return;
    const int limit = clampedLimit(value);
    if (limit == m_value)
        return;
    m_value = limit;
    m_defaults.setInteger(preferenceKey, m_value);
    Q_EMIT valueChanged();
    // m_gate is a QPointer, so a destroyed gate is skipped.
    if (m_gate)
        m_gate->updateLimit(m_value);
}

void GenerationConcurrencySettings::beginSession(const QUuid &sessionID)
{
    // A repeated beginSession() is ignored, so one endSession() ends the session however often it
    // began.
    if (m_sessionIDs.contains(sessionID))
        return;
    m_sessionIDs.insert(sessionID);
    setActiveSessions(static_cast<int>(m_sessionIDs.size()));
}

void GenerationConcurrencySettings::endSession(const QUuid &sessionID)
{
    // remove() is false for an unknown ID, so no count change and no signal follow.
    if (m_sessionIDs.remove(sessionID))
        setActiveSessions(static_cast<int>(m_sessionIDs.size()));
}

void GenerationConcurrencySettings::setActiveSessions(int count)
{
    if (count == m_activeSessions)
        return;
    m_activeSessions = count;
    Q_EMIT activeSessionsChanged();
}

} // namespace lumerant
