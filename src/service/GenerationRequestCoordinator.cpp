/*
 * Admits generation requests in two stages. acquire() first reserves a start time from the spacing
 * state and sleeps until then. It then awaits a Waiter, which takes a slot at once or joins a
 * first-in, first-out queue. Each permit's state (Queued, Granted, CancellationRequested) lives in
 * m_permitStates, and m_activePermitIDs counts the slots in use. release() frees a slot and hands
 * it to the head of the queue, while recordSuccess() and applyRateLimit() shrink or widen the
 * spacing that later reservations use.
 */
#include "service/GenerationRequestCoordinator.h"

#include <algorithm>
#include <cmath>
#include <coroutine>
#include <utility>

#include <QPointer>
#include <QRegularExpression>

namespace lumerant {

namespace {

constexpr qint64 lowestLimit = 1;
constexpr qint64 highestLimit = 3;
// The spacing after a rate-limited answer whose message names no usable per-minute limit.
constexpr double defaultRateLimitSpacing = 12.5;

// The backend's rate-limit message names its limit of requests per minute ("... Limit 5 ...");
// spacing requests by that much (plus a margin) keeps us under it.
double rateLimitSpacingFloor(const QString &message)
{
    // The match is case-insensitive: "limit 5" gives 60 / 5 + 0.5 = 12.5 seconds between requests.
    static const QRegularExpression pattern(QStringLiteral("Limit\\s+([0-9]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(message);
    if (!match.hasMatch())
        return defaultRateLimitSpacing;
    bool ok = false;
    const qint64 perMinute = match.capturedView(1).toLongLong(&ok);
    // A number too large to parse, or a zero, falls back to the default rather than dividing by
    // zero.
    if (!ok || perMinute <= 0)
        return defaultRateLimitSpacing;
    return 60.0 / static_cast<double>(perMinute) + 0.5;
}

// Uniform in the closed interval [0.5, 1.5] with 53 random bits.
double rateLimitJitter(Random &random)
{
    constexpr qint64 steps = qint64(1) << 53;
    // A double holds every multiple of 2^-53 in this range exactly, so the division adds no
    // rounding.
    return 0.5 + static_cast<double>(random.integerBetween(0, steps)) / static_cast<double>(steps);
}

Clock::TimePoint addSaturating(Clock::TimePoint start, Clock::Duration duration)
{
    // The comparison is made against the room left before max(), so start + duration is never
    // computed when it would overflow.
    if (duration >= Clock::TimePoint::max() - start)
        return Clock::TimePoint::max();
    return start + duration;
}

} // namespace

// One caller waiting in line; lives in the frame of its acquire() while the gate lists it.
class GenerationRequestCoordinator::Waiter
{
public:
    Waiter(GenerationRequestCoordinator *gate, QUuid permit, CancelToken token)
        : m_gate(gate)
        , m_permit(permit)
        , m_token(std::move(token))
    {
    }

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        // Returning false resumes the caller without suspending. The queue must be empty, so a
        // newcomer never overtakes a queued waiter.
        if (m_gate->canGrantAtOnce()) {
            m_gate->grant(m_permit);
            m_granted = true;
            return false;
        }
        m_handle = handle;
        m_gate->enqueue(this);
        // The callback finds the waiter again by permit, not by pointer, and the QPointer skips a
        // gate that is already gone.
        m_registration = m_token.onCancelled([this] {
            if (m_gate)
                m_gate->cancelWaiter(m_permit);
        });
        return true;
    }

    bool await_resume()
    {
        // A cancel that comes between the grant and this point has already marked the permit
        // CancellationRequested; acquire() then sees the token and releases the permit.
        m_registration.reset();
        return m_granted;
    }

    QUuid permit() const { return m_permit; }

    // The token stays watched until the caller runs again, so a cancel in between is still seen.
    void resumeGranted()
    {
        m_granted = true;
        detail::resumeOnNextTurn(m_handle);
    }

    void resumeWithdrawn()
    {
        // A withdrawn waiter's permit is already out of the gate's books, so the watch is dropped
        // before resuming.
        m_registration.reset();
        m_granted = false;
        detail::resumeOnNextTurn(m_handle);
    }

private:
    QPointer<GenerationRequestCoordinator> m_gate;
    QUuid m_permit;
    CancelToken m_token;
    CancelToken::Registration m_registration;
    std::coroutine_handle<> m_handle;
    bool m_granted = false;
};

GenerationRequestCoordinator::GenerationRequestCoordinator(Clock &clock, QObject *parent)
    : GenerationRequestCoordinator(clock, Random::system(), parent)
{
}

GenerationRequestCoordinator::GenerationRequestCoordinator(Clock &clock, Random &random, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_random(random)
{
}

GenerationRequestCoordinator::~GenerationRequestCoordinator()
{
    // The list is emptied before any waiter is resumed, so no resumption can see itself still
    // queued; each resumed acquire() then finds `self` null.
    for (Waiter *waiter : std::exchange(m_waiters, {}))
        waiter->resumeWithdrawn();
}

void GenerationRequestCoordinator::updateLimit(qint64 limit)
{
    // Raising the limit admits waiters at once. Lowering it leaves m_activeRequests above the new
    // limit until releases bring it down.
    m_limit = std::clamp(limit, lowestLimit, highestLimit);
    resumeWaitersIfPossible();
}

QCoro::Task<std::optional<QUuid>> GenerationRequestCoordinator::acquire(qint64 inputImageCount, CancelToken cancel)
{
    // The gate may be destroyed while this caller sleeps or waits; `this` is used only after a
    // check of `self`.
    const QPointer<GenerationRequestCoordinator> self(this);
    // The start is claimed at call time, so callers that come later queue their starts behind this
    // one.
    const Reservation reservation = reserveRequest(inputImageCount);
    if (reservation.delay > Clock::Duration::zero()) {
        // The clock is reached through a local pointer, so the coroutine frame does not need
        // `this` once the sleep is under way.
        Clock *clock = &m_clock;
        const bool elapsed = co_await clock->sleep(reservation.delay, cancel);
        if (!self)
            co_return std::nullopt;
        // A completed sleep keeps its end as the new spacing floor; a cancelled one only drops its
        // pending entry and gives the start back.
        settleReservation(reservation.end, elapsed);
        if (!elapsed)
            co_return std::nullopt;
    }
    // Also covers a token that was cancelled before acquire() ran and had no delay to sleep.
    if (cancel.isCancelled())
        co_return std::nullopt;

    const QUuid permit = m_random.createUuid();
    const bool granted = co_await Waiter(this, permit, cancel);
    // The result is false both for a cancel while queued and for a gate destroyed while this
    // caller waited.
    if (!granted || !self)
        co_return std::nullopt;
    // A cancel that came just after the grant still holds a slot, so it is given back here.
    if (cancel.isCancelled()) {
        release(permit);
        co_return std::nullopt;
    }
    co_return permit;
}

void GenerationRequestCoordinator::release(const QUuid &permit)
{
    const auto state = m_permitStates.constFind(permit);
    // A queued permit is never known to a caller; leaving it alone keeps its waiter's place.
    if (state == m_permitStates.cend() || *state == PermitState::Queued)
        return;
    m_permitStates.erase(state);
    // The state entry goes first, so a second release() of the same permit finds nothing and
    // changes no count.
    if (!m_activePermitIDs.remove(permit))
        return;
    --m_activeRequests;
    resumeWaitersIfPossible();
}

void GenerationRequestCoordinator::recordSuccess()
{
    // For example, a spacing of 12.5 seconds becomes 12.5 × 0.82 − 0.05 = 10.2 seconds. The
    // subtracted term brings a small spacing to exactly 0 rather than only close to it.
    m_adaptiveRequestSpacing = std::max(0.0, m_adaptiveRequestSpacing * 0.82 - 0.05);
}

void GenerationRequestCoordinator::applyRateLimit(double waitSeconds, const QString &message)
{
    // A wait that is not a number, negative or absurd must not hold every engine back for good.
    const double wait = std::isfinite(waitSeconds) ? std::clamp(waitSeconds, 0.0, maximumRateLimitWaitSeconds)
                                                   : 0.0;
    // The spacing only rises here: a message naming "Limit 5" lifts it to at least 12.5 seconds.
    m_adaptiveRequestSpacing = std::max(m_adaptiveRequestSpacing, rateLimitSpacingFloor(message));
    // With a wait of 2 seconds, the jitter puts the back-off between 2.5 and 3.5 seconds from now.
    // The max() below keeps any longer back-off that is already set.
    const Clock::TimePoint candidate = addSaturating(m_clock.monotonicNow(),
                                                     secondsToDuration(wait + rateLimitJitter(m_random)));
    m_spacedUntil = std::max(m_spacedUntil, candidate);
}

Clock::TimePoint GenerationRequestCoordinator::nextAllowedRequest() const
{
    if (m_pendingReservationEnds.empty())
        return m_spacedUntil;
    // The multiset is sorted, so rbegin() is the latest end that a sleeping caller still holds.
    return std::max(m_spacedUntil, *m_pendingReservationEnds.rbegin());
}

GenerationRequestCoordinator::Reservation GenerationRequestCoordinator::reserveRequest(qint64 inputImageCount)
{
    const Clock::TimePoint now = m_clock.monotonicNow();
    const Clock::TimePoint start = std::max(nextAllowedRequest(), now);
    const double images = static_cast<double>(std::max(inputImageCount, qint64(1)));
    // The spacing is multiplied by the image count, with at least one image. A spacing of 2
    // seconds with 3 images ends the reservation 6 seconds after its start.
    const Reservation reservation{start - now, addSaturating(start, secondsToDuration(m_adaptiveRequestSpacing * images))};
    // Only delayed reservations stay pending, so that a cancel can give them back. One that starts
    // now is kept at once.
    if (reservation.delay > Clock::Duration::zero())
        m_pendingReservationEnds.insert(reservation.end);
    else
        m_spacedUntil = std::max(m_spacedUntil, reservation.end);
    return reservation;
}

void GenerationRequestCoordinator::settleReservation(Clock::TimePoint end, bool kept)
{
    // Equal ends from different callers are separate entries; erasing by iterator removes just one
    // of them.
    const auto pending = m_pendingReservationEnds.find(end);
    if (pending != m_pendingReservationEnds.end())
        m_pendingReservationEnds.erase(pending);
    if (kept)
        m_spacedUntil = std::max(m_spacedUntil, end);
}

bool GenerationRequestCoordinator::canGrantAtOnce() const
{
    return m_waiters.empty() && m_activeRequests < m_limit;
}

void GenerationRequestCoordinator::grant(const QUuid &permit)
{
    m_permitStates.insert(permit, PermitState::Granted);
    m_activePermitIDs.insert(permit);
    ++m_activeRequests;
}

void GenerationRequestCoordinator::enqueue(Waiter *waiter)
{
    m_permitStates.insert(waiter->permit(), PermitState::Queued);
    m_waiters.push_back(waiter);
}

void GenerationRequestCoordinator::cancelWaiter(const QUuid &permit)
{
    const auto state = m_permitStates.find(permit);
    // A permit that is unknown, already released or withdrawn, is ignored.
    if (state == m_permitStates.end())
        return;
    switch (*state) {
    case PermitState::Queued: {
        const auto waiter = std::find_if(m_waiters.begin(), m_waiters.end(),
                                         [&permit](const Waiter *w) { return w->permit() == permit; });
        if (waiter == m_waiters.end())
            return;
        Waiter *withdrawn = *waiter;
        m_waiters.erase(waiter);
        m_permitStates.erase(state);
        withdrawn->resumeWithdrawn();
        return;
    }
    case PermitState::Granted:
        // The slot is given back by the caller's release(), inside acquire() or after its request.
        *state = PermitState::CancellationRequested;
        return;
    case PermitState::CancellationRequested:
        return;
    }
}

void GenerationRequestCoordinator::resumeWaitersIfPossible()
{
    // Waiters are granted in queue order until the slots run out; each one resumes on a later
    // turn.
    while (m_activeRequests < m_limit && !m_waiters.empty()) {
        Waiter *waiter = m_waiters.front();
        m_waiters.pop_front();
        grant(waiter->permit());
        waiter->resumeGranted();
    }
}

} // namespace lumerant
