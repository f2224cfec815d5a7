#pragma once

#include <list>
#include <set>
#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include "base/CancelToken.h"
#include "base/Clock.h"
#include "base/Random.h"

namespace lumerant {

// The one admission gate that every generation-class request of the process passes before it goes
// on the wire. It keeps at most `limit()` (1 to 3) requests in flight across all engines, admits
// further callers first come, first served, and spaces the moments at which requests may start by
// an interval that grows when the backend rate-limits us and shrinks after every success.
//
//     const std::optional<QUuid> permit = co_await gate.acquire(imageCount, token);
//     if (!permit) co_return;                 // cancelled while waiting: nothing to give back
//     const Reply reply = co_await send(...);
//     gate.release(*permit);                  // as soon as the call returned or failed
//     if (reply.ok()) gate.recordSuccess();
//     else if (reply.rateLimited()) gate.applyRateLimit(reply.waitSeconds(), reply.message());
//
// Guarantees:
// - A caller whose token is cancelled while it sleeps towards its start or waits in line gets
//   std::nullopt and holds nothing; a start it had reserved but not reached is given back, so
//   that a stopped batch does not make the next one wait out its spacing. One cancelled right after its grant, before acquire() returned,
//   has its slot given back inside acquire(). A permit that acquire() returned is released by its
//   caller, exactly once; releasing an unknown or already released permit does nothing.
// - Grants resume their callers on a later event-loop turn, in the order they were granted, never
//   inside release(), updateLimit() or the code that cancelled a token.
// - Lowering the limit takes nothing away from requests in flight; raising it admits waiters at
//   once.
// - Spacing is measured on the clock's monotonic time, so changing the system clock cannot hold
//   requests back.
// - Destroying the gate withdraws every waiter (their acquire() yields std::nullopt); the clock
//   must outlive the gate's sleeping callers.
//
// GUI thread only; no locks: every operation runs to its end before another starts.
class GenerationRequestCoordinator : public QObject
{
    Q_OBJECT

public:
    // The longest rate-limit wait honoured; a longer one (or a nonsensical one) must not hold every
    // engine back for hours.
    static constexpr double maximumRateLimitWaitSeconds = 300.0;

    explicit GenerationRequestCoordinator(Clock &clock = Clock::system(), QObject *parent = nullptr);
    GenerationRequestCoordinator(Clock &clock, Random &random, QObject *parent = nullptr);
    ~GenerationRequestCoordinator() override;

    void updateLimit(qint64 limit);
    // Waits for admission; std::nullopt when `cancel` fired first (the waiter is withdrawn).
    QCoro::Task<std::optional<QUuid>> acquire(qint64 inputImageCount, CancelToken cancel = {});
    void release(const QUuid &permit);
    void recordSuccess();
    void applyRateLimit(double waitSeconds, const QString &message);

    qint64 limit() const { return m_limit; }
    qint64 activeRequests() const { return m_activeRequests; }
    qsizetype waiterCount() const { return static_cast<qsizetype>(m_waiters.size()); }
    double adaptiveRequestSpacing() const { return m_adaptiveRequestSpacing; }
    // The earliest start of the next reservation; TimePoint::min() until a request was spaced.
    Clock::TimePoint nextAllowedRequest() const;

private:
    enum class PermitState { Queued, Granted, CancellationRequested };
    class Waiter;

    struct Reservation
    {
        Clock::Duration delay; // from now until the reserved start
        Clock::TimePoint end; // where the next reservation may start
    };

    // Reserves the start of a request with that many input images. A reservation with a delay
    // stays pending until its caller has slept it out (kept) or was cancelled (given back).
    Reservation reserveRequest(qint64 inputImageCount);
    void settleReservation(Clock::TimePoint end, bool kept);
    bool canGrantAtOnce() const;
    void grant(const QUuid &permit);
    void enqueue(Waiter *waiter);
    void cancelWaiter(const QUuid &permit);
    void resumeWaitersIfPossible();

    Clock &m_clock;
    Random &m_random;
    qint64 m_activeRequests = 0;
    qint64 m_limit = 3;
    std::list<Waiter *> m_waiters;
    QHash<QUuid, PermitState> m_permitStates;
    QSet<QUuid> m_activePermitIDs;
    // Starts handed out and reached, and the rate-limit back-off.
    Clock::TimePoint m_spacedUntil = Clock::TimePoint::min();
    // The ends of reservations whose callers still sleep towards their start.
    std::multiset<Clock::TimePoint> m_pendingReservationEnds;
    double m_adaptiveRequestSpacing = 0.0;
};

} // namespace lumerant
