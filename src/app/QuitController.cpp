#include "app/QuitController.h"

#include <QCoroTask>

#include "app/ApplicationEvents.h"
#include "base/PendingWrites.h"

namespace lumerant {

QuitController::QuitController(ApplicationEvents &events, PendingWrites &writes, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_events(events)
    , m_writes(writes)
    , m_clock(clock)
{
}

void QuitController::requestQuit()
{
    if (m_quitting)
        return;
    setConfirmationVisible(true);
}

void QuitController::answer(bool quit)
{
    if (!m_confirmationVisible)
        return;
    setConfirmationVisible(false);
    if (quit)
        terminate();
}

void QuitController::terminate()
{
    if (m_quitting)
        return;
    m_quitting = true;
    setConfirmationVisible(false);
    QCoro::connect(shutDown(), this, [] {});
}

void QuitController::finishBlocking()
{
    if (m_finished)
        return;
    m_quitting = true;
    announce();
    QCoro::waitFor(m_writes.waitUntilIdle(m_clock, writeLimit));
    m_finished = true;
}

QCoro::Task<> QuitController::shutDown()
{
    announce();
    co_await m_writes.waitUntilIdle(m_clock, writeLimit);
    if (m_finished)
        co_return;
    m_finished = true;
    Q_EMIT readyToExit();
}

void QuitController::announce()
{
    if (m_announced)
        return;
    m_announced = true;
    Q_EMIT m_events.willTerminate();
}

void QuitController::setConfirmationVisible(bool visible)
{
    if (m_confirmationVisible == visible)
        return;
    m_confirmationVisible = visible;
    Q_EMIT confirmationVisibleChanged();
}

} // namespace lumerant
