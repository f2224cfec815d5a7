#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

namespace lumerant {

class GenerationRequestCoordinator;
class Preferences;

// The user's limit of generation requests in flight (1 to 3), kept in the preferences and pushed
// into the admission gate. The limit is locked while any engine runs a generation session, so a
// run never changes its pace half-way.
//
//     settings.beginSession(runID);   // a run starts: update() is ignored from now on
//     settings.update(2);             // ignored, value() stays
//     settings.endSession(runID);
//     settings.update(2);             // stored, and the gate admits at most two requests
//
// GUI thread only.
class GenerationConcurrencySettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY valueChanged)
    Q_PROPERTY(int activeSessions READ activeSessions NOTIFY activeSessionsChanged)

public:
    static inline const QString preferenceKey = QStringLiteral("sharedGenerationConcurrency");
    static constexpr int defaultValue = 3;

    // Reads the stored limit, clamped to 1...3 (3 when absent), and stores it back normalised.
    // `defaults` and `gate` must outlive the settings.
    GenerationConcurrencySettings(Preferences &defaults, GenerationRequestCoordinator &gate,
                                  QObject *parent = nullptr);

    int value() const { return m_value; }
    int activeSessions() const { return m_activeSessions; }

    // Ignored while a session runs; otherwise stores the clamped value and pushes it to the gate.
    Q_INVOKABLE void update(qint64 value);
    void beginSession(const QUuid &sessionID);
    void endSession(const QUuid &sessionID);

Q_SIGNALS:
    void valueChanged();
    void activeSessionsChanged();

private:
    void setActiveSessions(int count);

    Preferences &m_defaults;
    QPointer<GenerationRequestCoordinator> m_gate;
    QSet<QUuid> m_sessionIDs;
    int m_value = defaultValue;
    int m_activeSessions = 0;
};

} // namespace lumerant
