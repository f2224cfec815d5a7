/*
 * Runs every quit to its end: answer(true) or terminate calls begin, which marks the quit and
 * starts shutDown. settle emits willTerminate once, waits for the image answers until their limit
 * or until m_stopWaiting is cancelled, then waits for the writes up to writeLimit, after which
 * shutDown emits readyToExit. finishBlocking runs settle in a nested loop, and m_finished stops a
 * second finish.
 */
#include "app/QuitController.h"

#include <QCoroTask>

#include "app/ApplicationEvents.h"
#include "base/PendingWrites.h"
#include "localisation/Localizer.h"

namespace lumerant {

QuitController::QuitController(ApplicationEvents &events, PendingWrites &writes, PendingWrites &answers, Localizer &localizer,
                               Clock &clock, QObject *parent)
    : QObject(parent)
    , m_events(events)
    , m_writes(writes)
    , m_answers(answers)
    , m_localizer(localizer)
    , m_clock(clock)
{
    // The three counted messages depend on the answers' count and on the language, so a change to
    // either asks the notifier to refresh them.
    connect(&answers, &PendingWrites::countChanged, this, [this] { m_notifier.notify(); });
    connect(&localizer, &Localizer::languageChanged, this, [this] { m_notifier.notify(); });
    m_notifier.remember();
}

QString QuitController::imagesMessage() const
{
    const qsizetype images = m_answers.count();
    // With 3 answers pending this is the counted text for 3; with 0 it is empty.
    return images > 0 ? m_localizer.countText(QStringLiteral("quitImagesInFlightMessage"), images) : QString();
}

QString QuitController::waitingMessage() const
{
    return m_localizer.countText(QStringLiteral("quitWaitingForImages"), m_answers.count());
}

QString QuitController::waitingDetail() const
{
    return m_localizer.countText(QStringLiteral("quitWaitingDetail"), m_answers.count());
}

void QuitController::requestQuit()
{
    // Once a quit is under way, no confirmation appears again.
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
        begin(answerLimit);
}

void QuitController::quitNow()
{
    // Cancelling ends only the wait for the answers; settle then still waits for the writes.
    if (m_waitingForImages)
        m_stopWaiting.cancel();
}

void QuitController::terminate()
{
    if (m_quitting) {
        // A confirmed quit may be waiting for minutes; the system gives a few seconds.
        const CancelToken stop = m_stopWaiting;
        // A timer on the same token cancels it after terminationAnswerLimit, which cuts a
        // confirmed quit's long answer wait short.
        QCoro::connect(m_clock.sleep(terminationAnswerLimit, stop), this, [stop](bool) { stop.cancel(); });
        return;
    }
    begin(terminationAnswerLimit);
}

void QuitController::begin(Clock::Duration answerLimit)
{
    if (m_quitting)
        return;
    m_quitting = true;
    setConfirmationVisible(false);
    QCoro::connect(shutDown(answerLimit), this, [] {});
}

void QuitController::finishBlocking()
{
    if (m_finished)
        return;
    m_quitting = true;
    // If shutDown is already settling, this runs a second settle beside it; announce still emits
    // willTerminate only once.
    QCoro::waitFor(settle(terminationAnswerLimit));
    m_finished = true;
}

QCoro::Task<> QuitController::shutDown(Clock::Duration answerLimit)
{
    co_await settle(answerLimit);
    // A finishBlocking that ended in the meantime has already finished, so readyToExit is not sent
    // a second time.
    if (m_finished)
        co_return;
    m_finished = true;
    Q_EMIT readyToExit();
}

QCoro::Task<> QuitController::settle(Clock::Duration answerLimit)
{
    announce();
    // The engines send nothing new from here on; what is on the wire still lands and is committed,
    // and its commit writes the batch's snapshot before the answer counts as done.
    if (m_answers.count() > 0) {
        setWaitingForImages(true);
        co_await m_answers.waitUntilIdle(m_clock, answerLimit, m_stopWaiting);
        setWaitingForImages(false);
    }
    co_await m_writes.waitUntilIdle(m_clock, writeLimit);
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

void QuitController::setWaitingForImages(bool waiting)
{
    if (m_waitingForImages == waiting)
        return;
    m_waitingForImages = waiting;
    Q_EMIT waitingForImagesChanged();
}

} // namespace lumerant
