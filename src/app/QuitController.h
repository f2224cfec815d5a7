#pragma once

#include <chrono>

#include <QObject>

#include <QCoroTask>

#include "base/Clock.h"

namespace lumerant {

class ApplicationEvents;
class PendingWrites;

// Every way out of the application ends here. A quit asked for by the user (closing the window,
// Ctrl+Q, the menu) first shows the confirmation, and only its quit button goes on; a termination
// request from the system (SIGTERM, the end of the desktop session) goes on at once. Going on
// means: announce willTerminate so that owners of unsaved state start their writes, wait for all
// pending writes (at most `writeLimit`), then tell the application it may exit.
//
// QML reads it as the singleton `QuitController` of `import Lumerant.App`.
class QuitController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool confirmationVisible READ isConfirmationVisible NOTIFY confirmationVisibleChanged)
    Q_PROPERTY(bool mayClose READ mayClose NOTIFY readyToExit)

public:
    static constexpr std::chrono::seconds writeLimit{5};

    QuitController(ApplicationEvents &events, PendingWrites &writes, Clock &clock, QObject *parent = nullptr);

    bool isConfirmationVisible() const { return m_confirmationVisible; }
    // The window may close: the writes are done and the application is exiting.
    bool mayClose() const { return m_finished; }
    bool isQuitting() const { return m_quitting; }

    // The user asked to quit: show the confirmation (once).
    Q_INVOKABLE void requestQuit();
    // The confirmation's answer; only `quit` true goes on.
    Q_INVOKABLE void answer(bool quit);
    // The system asked to end: no confirmation.
    void terminate();
    // For the last moments (the desktop session saving, the event loop already ending): the same
    // announcement and wait, run in a nested event loop. Does nothing once the writes are done.
    void finishBlocking();

Q_SIGNALS:
    void confirmationVisibleChanged();
    // The writes are done (or the limit passed): exit now.
    void readyToExit();

private:
    QCoro::Task<> shutDown();
    void setConfirmationVisible(bool visible);
    void announce();

    ApplicationEvents &m_events;
    PendingWrites &m_writes;
    Clock &m_clock;
    bool m_confirmationVisible = false;
    bool m_announced = false;
    bool m_quitting = false;
    bool m_finished = false;
};

} // namespace lumerant
