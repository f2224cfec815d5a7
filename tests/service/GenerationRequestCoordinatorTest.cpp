/*
 * Tests the coordinator that admits image generation requests. It holds at most a clamped number
 * of concurrent permits, serves callers first come first served, and spaces their start times by
 * an adaptive interval that rate-limit messages raise and successes shrink. Each test starts
 * callers as acquireInto coroutines through the fixture, which record whether and when a permit
 * came back. A virtual clock and a seeded random source make sleeps and jitter repeatable, and
 * settle pumps the Qt event loop so resumptions posted for later turns run before any assertion.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

#include <QCoreApplication>

#include "base/Random.h"
#include "support/VirtualClock.h"
#include "service/GenerationRequestCoordinator.h"

using namespace lumerant;
using namespace std::chrono_literals;

namespace {

// One caller's result, written only when acquire resumes the coroutine: unfinished means still
// suspended, and finished without a permit means withdrawn.
struct Outcome
{
    bool finished = false;
    std::optional<QUuid> permit;
    // Clock reading at resumption, compared with reserved start times to show how long the caller
    // slept.
    Clock::TimePoint at;
};

// Everything by value or by pointer to state the fixture keeps alive until the coroutine ends.
QCoro::Task<> acquireInto(GenerationRequestCoordinator *gate, Clock *clock, qint64 images, CancelToken token,
                          Outcome *outcome, std::vector<int> *finishOrder, int index)
{
    // Suspends until the gate grants, withdraws or is destroyed; the outcome stays untouched until
    // then, which is what waiting() relies on.
    const std::optional<QUuid> permit = co_await gate->acquire(images, token);
    outcome->permit = permit;
    outcome->finished = true;
    outcome->at = clock->monotonicNow();
    // Resumption order, the basis of every first-come-first-served check.
    finishOrder->push_back(index);
}

double seconds(Clock::Duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

class GateTest : public ::testing::Test
{
protected:
    ~GateTest() override
    {
        // Withdrawn waiters resume on a later turn: let them finish while their outcomes exist.
        m_gate.reset();
        settle();
    }

    GenerationRequestCoordinator &gate() { return *m_gate; }

    // Starts a caller; returns its index into outcomes.
    int start(qint64 images = 1, CancelToken token = {})
    {
        // The index is taken before emplace_back, so it names the element about to be added.
        const int index = static_cast<int>(m_outcomes.size());
        m_outcomes.emplace_back();
        // The returned task is not kept; results arrive only through the pointers.
        // &m_outcomes.back() stays valid because std::deque::emplace_back never invalidates
        // references to existing elements.
        acquireInto(m_gate.get(), &m_clock, images, std::move(token), &m_outcomes.back(), &m_finishOrder, index);
        return index;
    }

    const Outcome &outcome(int index) const { return m_outcomes.at(static_cast<size_t>(index)); }
    bool granted(int index) const { return outcome(index).finished && outcome(index).permit.has_value(); }
    bool withdrawn(int index) const { return outcome(index).finished && !outcome(index).permit.has_value(); }
    bool waiting(int index) const { return !outcome(index).finished; }
    QUuid permit(int index) const { return outcome(index).permit.value(); }
    const std::vector<int> &finishOrder() const { return m_finishOrder; }

    static void settle()
    {
        // Several turns run, so work that one resumption posts for a later turn also runs before
        // the test looks.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // Sets the spacing to exactly `spacing` s (a per-minute limit N gives 60 / N + 0.5) and lets
    // the rate-limit back-off pass, so the next reservation starts at once.
    void setSpacing(int perMinuteLimit)
    {
        m_gate->applyRateLimit(0, QStringLiteral("Limit %1").arg(perMinuteLimit));
        // The rate-limit call with zero wait postpones the next start by 0.5 to 1.5 s of jitter;
        // advancing 2 s always passes that.
        m_clock.advance(2s);
    }

    VirtualClock m_clock;
    SeededRandom m_random;
    std::unique_ptr<GenerationRequestCoordinator> m_gate =
        std::make_unique<GenerationRequestCoordinator>(m_clock, m_random);

private:
    // A deque rather than a vector, because running coroutines hold pointers into it while start
    // keeps appending.
    std::deque<Outcome> m_outcomes;
    std::vector<int> m_finishOrder;
};

TEST_F(GateTest, AdmitsUpToTheLimitInArrivalOrderAndTheNextOnRelease)
{
    // The default limit is 3, so callers 0 to 2 are granted and caller 3 queues.
    for (int caller = 0; caller < 4; ++caller)
        start();
    settle();
    EXPECT_EQ(finishOrder(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(waiting(3));
    EXPECT_EQ(gate().activeRequests(), 3);
    EXPECT_EQ(gate().waiterCount(), 1);

    gate().release(permit(0));
    EXPECT_EQ(gate().waiterCount(), 0);
    settle();
    EXPECT_TRUE(granted(3));
    EXPECT_EQ(gate().activeRequests(), 3);
    EXPECT_EQ(outcome(3).at, outcome(0).at); // spacing 0: nobody slept
}

TEST_F(GateTest, ManyWaitersAreServedFirstComeFirstServed)
{
    // With two slots, each single release admits exactly one more caller, so grants follow arrival
    // order one by one.
    gate().updateLimit(2);
    std::vector<int> callers;
    for (int caller = 0; caller < 12; ++caller)
        callers.push_back(start());
    settle();
    for (int next = 0; next < 12; ++next) {
        ASSERT_TRUE(granted(next)) << next;
        gate().release(permit(next));
        settle();
    }
    EXPECT_EQ(finishOrder(), callers);
    EXPECT_EQ(gate().activeRequests(), 0);
}

TEST_F(GateTest, LimitIsClampedToOneToThree)
{
    const std::vector<std::pair<qint64, qint64>> rows = {
        {0, 1}, {-5, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {std::numeric_limits<qint64>::max(), 3},
        {std::numeric_limits<qint64>::min(), 1}};
    for (const auto &[requested, expected] : rows) {
        gate().updateLimit(requested);
        EXPECT_EQ(gate().limit(), expected) << requested;
    }
}

TEST_F(GateTest, RaisingTheLimitGrantsQueuedCallersAtOnceOldestFirst)
{
    gate().updateLimit(1);
    start();
    const int older = start();
    const int newer = start();
    settle();
    ASSERT_TRUE(granted(0));
    ASSERT_TRUE(waiting(older) && waiting(newer));

    // Raising from 1 to 3 frees two slots at once, filled oldest first without any release.
    gate().updateLimit(3);
    settle();
    EXPECT_EQ(finishOrder(), (std::vector<int>{0, older, newer}));
    EXPECT_EQ(gate().activeRequests(), 3);
}

TEST_F(GateTest, LoweringTheLimitRevokesNothingAndHoldsNewCallersUntilBelowIt)
{
    for (int caller = 0; caller < 3; ++caller)
        start();
    settle();
    // Lowering to 1 keeps all three permits; `late` waits until the active count drops below 1,
    // that is, until all three are released.
    gate().updateLimit(1);
    const int late = start();
    settle();
    EXPECT_EQ(gate().activeRequests(), 3);

    gate().release(permit(0));
    settle();
    EXPECT_TRUE(waiting(late));
    gate().release(permit(1));
    settle();
    EXPECT_TRUE(waiting(late));
    gate().release(permit(2));
    settle();
    EXPECT_TRUE(granted(late));
    EXPECT_EQ(gate().activeRequests(), 1);
}

// Spacing 2 s: a request with n input images pushes the next start n spacings (at least one) on.
TEST_F(GateTest, ReservationScalesWithInputImages)
{
    // With a 2 s spacing, 3 images reserve 3 × 2 s = 6 s, while 1, 0 and -4 images each reserve
    // one spacing of 2 s.
    const std::vector<std::pair<qint64, Clock::Duration>> rows = {{3, 6s}, {1, 2s}, {0, 2s}, {-4, 2s}};
    for (const auto &[images, gap] : rows) {
        SCOPED_TRACE(images);
        // A fresh gate for each row, so one row's spacing and reservations cannot carry into the
        // next.
        m_gate = std::make_unique<GenerationRequestCoordinator>(m_clock, m_random);
        setSpacing(40);
        ASSERT_DOUBLE_EQ(gate().adaptiveRequestSpacing(), 2.0);

        const Clock::TimePoint t = m_clock.monotonicNow();
        const int first = start(images);
        settle();
        EXPECT_TRUE(granted(first));
        EXPECT_EQ(outcome(first).at, t);
        EXPECT_EQ(gate().nextAllowedRequest(), t + gap);
        gate().release(permit(first));

        const int second = start();
        // Stopping 1 ms short of the reserved start shows that the second caller sleeps exactly
        // until that start and no longer.
        m_clock.advance(gap - 1ms);
        settle();
        EXPECT_TRUE(waiting(second));
        m_clock.advance(1ms);
        settle();
        EXPECT_TRUE(granted(second));
        EXPECT_EQ(outcome(second).at, t + gap);
        // The second caller passes the default of one image, so it reserves one more 2 s spacing.
        EXPECT_EQ(gate().nextAllowedRequest(), t + gap + 2s);
        gate().release(permit(second));
    }
}

TEST_F(GateTest, SpacedCallersSleepOneAfterAnotherWhileSlotsAreFree)
{
    setSpacing(40);
    const Clock::TimePoint t = m_clock.monotonicNow();
    for (int caller = 0; caller < 3; ++caller)
        start();
    // One 10 s advance, yet each sleeper must read its own deadline when it resumes (t, t + 2 s, t
    // + 4 s).
    m_clock.advance(10s);
    settle();
    ASSERT_TRUE(granted(0) && granted(1) && granted(2));
    EXPECT_EQ(outcome(0).at, t);
    EXPECT_EQ(outcome(1).at, t + 2s);
    EXPECT_EQ(outcome(2).at, t + 4s);
}

struct RateLimitRow
{
    const char *name;
    double wait;
    QString message;
    double expectedSpacing;
    double expectedWait; // the jitter of 0.5 to 1.5 s comes on top
};

// The spacing follows 60 / N + 0.5, so Limit 5 gives 12.5 and Limit 10 gives 6.5; messages with no
// usable number, zero or overflowing digits also give 12.5. Negative, NaN and infinite waits count
// as 0, and a huge wait is capped at maximumRateLimitWaitSeconds.
TEST_F(GateTest, RateLimitRaisesSpacingFromTheNamedLimitAndPostponesTheNextStart)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<RateLimitRow> rows = {
        {"limit 5 per minute", 10, QStringLiteral("Rate Limit 5 exceeded"), 12.5, 10},
        {"lower case", 10, QStringLiteral("limit 10 requests"), 6.5, 10},
        {"several spaces", 0, QStringLiteral("LIMIT \t 40"), 2.0, 0},
        {"first match only", 0, QStringLiteral("Limit 60, burst Limit 1"), 1.5, 0},
        {"no number", 10, QStringLiteral("Too many requests"), 12.5, 10},
        {"limit 0", 3, QStringLiteral("Limit 0"), 12.5, 3},
        {"overflowing digits", 3, QStringLiteral("Limit 99999999999999999999999"), 12.5, 3},
        {"empty message", 3, QString(), 12.5, 3},
        {"negative wait", -20, QStringLiteral("Limit 5"), 12.5, 0},
        {"not a number", nan, QStringLiteral("Limit 5"), 12.5, 0},
        {"infinite wait", infinity, QStringLiteral("Limit 5"), 12.5, 0},
        {"absurd wait", 1e12, QStringLiteral("Limit 5"), 12.5, GenerationRequestCoordinator::maximumRateLimitWaitSeconds},
    };
    for (const RateLimitRow &row : rows) {
        SCOPED_TRACE(row.name);
        m_gate = std::make_unique<GenerationRequestCoordinator>(m_clock, m_random);
        const Clock::TimePoint now = m_clock.monotonicNow();
        gate().applyRateLimit(row.wait, row.message);
        EXPECT_DOUBLE_EQ(gate().adaptiveRequestSpacing(), row.expectedSpacing);
        // Measured from the moment of the call, so the expected wait plus 0.5 to 1.5 s of jitter
        // bounds it.
        const double postponed = seconds(gate().nextAllowedRequest() - now);
        EXPECT_GE(postponed, row.expectedWait + 0.5);
        EXPECT_LE(postponed, row.expectedWait + 1.5);
    }
}

TEST_F(GateTest, RateLimitNeverLowersSpacingOrAnEarlierBackOff)
{
    // Limit 1 sets a 60.5 s spacing and a back-off of about 100 s; the later Limit 60 (1.5 s) with
    // zero wait lowers neither.
    gate().applyRateLimit(100, QStringLiteral("Limit 1"));
    const Clock::TimePoint backOff = gate().nextAllowedRequest();
    gate().applyRateLimit(0, QStringLiteral("Limit 60"));
    EXPECT_DOUBLE_EQ(gate().adaptiveRequestSpacing(), 60.5);
    EXPECT_EQ(gate().nextAllowedRequest(), backOff);
}

TEST_F(GateTest, BackOffPostponesLaterReservationsButNotStartsAlreadyHandedOut)
{
    setSpacing(40);
    const Clock::TimePoint t = m_clock.monotonicNow();
    const int first = start();
    // This start was reserved before the back-off was applied, so it keeps t + 2 s.
    const int sleeping = start(); // reserved t + 2 s
    gate().applyRateLimit(10, QStringLiteral("Limit 5"));
    const Clock::TimePoint backOff = gate().nextAllowedRequest();
    const int later = start();

    m_clock.advance(2s);
    settle();
    EXPECT_TRUE(granted(first));
    EXPECT_TRUE(granted(sleeping));
    EXPECT_EQ(outcome(sleeping).at, t + 2s);

    // Lands 1 ns before the back-off ends, to show `later` is held exactly until then.
    m_clock.advance(backOff - m_clock.monotonicNow() - 1ns);
    settle();
    EXPECT_TRUE(waiting(later));
    m_clock.advance(1ns);
    settle();
    EXPECT_TRUE(granted(later));
    EXPECT_EQ(outcome(later).at, backOff);
    // The Limit 5 message raised the spacing to 12.5 s, so the next reservation falls one spacing
    // after `later` starts.
    EXPECT_EQ(gate().nextAllowedRequest(), backOff + 12500ms);
}

TEST_F(GateTest, SuccessShrinksTheSpacing)
{
    // Each success multiplies the spacing by 0.82 and subtracts 0.05: Limit 5 gives 12.5 × 0.82 −
    // 0.05 = 10.2, and Limit 1200 starts from 0.55.
    const std::vector<std::pair<int, double>> rows = {{5, 10.2}, {40, 2.0 * 0.82 - 0.05}, {1200, 0.55 * 0.82 - 0.05}};
    for (const auto &[perMinute, expected] : rows) {
        m_gate = std::make_unique<GenerationRequestCoordinator>(m_clock, m_random);
        gate().applyRateLimit(0, QStringLiteral("Limit %1").arg(perMinute));
        gate().recordSuccess();
        EXPECT_NEAR(gate().adaptiveRequestSpacing(), expected, 1e-12) << perMinute;
    }

    // From 12.5 s about twelve successes bring the spacing below 1 s, and it never goes negative.
    m_gate = std::make_unique<GenerationRequestCoordinator>(m_clock, m_random);
    gate().applyRateLimit(0, QStringLiteral("Limit 5"));
    int successes = 0;
    while (gate().adaptiveRequestSpacing() >= 1.0) {
        gate().recordSuccess();
        ++successes;
    }
    // The spacing plus 0.05 / 0.18 ≈ 0.278 shrinks by 0.82 per success; 12.778 × 0.82^n < 1.278
    // needs 0.82^n < 0.1, so n = 12.
    EXPECT_EQ(successes, 12);
    for (int more = 0; more < 30; ++more)
        gate().recordSuccess();
    // Thirty more successes would drive the formula negative; the spacing stops at zero.
    EXPECT_EQ(gate().adaptiveRequestSpacing(), 0.0);
}

TEST_F(GateTest, CallersCancelledWhileSleepingNeverEnterTheQueueAndGiveTheirStartsBack)
{
    // A stopped batch's sleepers must not make the next batch wait out their spacing.
    setSpacing(40);
    const Clock::TimePoint t = m_clock.monotonicNow();
    const int first = start();
    CancelToken token = CancelToken::create();
    QList<int> sleepers;
    for (int caller = 0; caller < 3; ++caller)
        sleepers.append(start(1, token));
    settle();
    ASSERT_TRUE(granted(first));
    // The first caller took t; the sleepers reserved t + 2 s, t + 4 s and t + 6 s, leaving t + 8 s
    // next.
    EXPECT_EQ(gate().nextAllowedRequest(), t + 8s);

    token.cancel();
    settle();
    for (const int sleeper : sleepers)
        EXPECT_TRUE(withdrawn(sleeper));
    EXPECT_EQ(gate().activeRequests(), 1);
    EXPECT_EQ(gate().waiterCount(), 0);
    // The withdrawn sleepers return their reservations, leaving only the one spacing after the
    // first caller.
    EXPECT_EQ(gate().nextAllowedRequest(), t + 2s);

    const int next = start();
    m_clock.advance(2s);
    settle();
    ASSERT_TRUE(granted(next));
    EXPECT_EQ(outcome(next).at, t + 2s);
}

TEST_F(GateTest, CallerCancelledWhileQueuedIsWithdrawnAndTheNextKeepsItsPlace)
{
    gate().updateLimit(1);
    const int holder = start();
    CancelToken token = CancelToken::create();
    const int cancelled = start(1, token);
    const int next = start();
    settle();
    ASSERT_EQ(gate().waiterCount(), 2);

    token.cancel();
    // The waiter leaves the queue inside cancel(), but its coroutine resumes only on a later turn.
    EXPECT_EQ(gate().waiterCount(), 1);
    EXPECT_TRUE(waiting(cancelled)); // resumed on a later turn, never inside cancel()
    settle();
    EXPECT_TRUE(withdrawn(cancelled));
    EXPECT_TRUE(waiting(next));

    gate().release(permit(holder));
    settle();
    EXPECT_TRUE(granted(next));
    EXPECT_EQ(gate().activeRequests(), 1);
}

TEST_F(GateTest, CallerCancelledRightAfterItsGrantFreesItsSlotExactlyOnce)
{
    gate().updateLimit(1);
    const int holder = start();
    CancelToken token = CancelToken::create();
    const int cancelled = start(1, token);
    const int next = start();
    settle();

    gate().release(permit(holder)); // grants `cancelled`, which has not run yet
    // Cancelling a granted but not yet resumed caller frees its slot once, so `next` takes it and
    // the count stays at 1.
    token.cancel();
    settle();
    EXPECT_TRUE(withdrawn(cancelled));
    EXPECT_TRUE(granted(next));
    EXPECT_EQ(gate().activeRequests(), 1);
    EXPECT_EQ(gate().waiterCount(), 0);
}

TEST_F(GateTest, CancellingAfterAcquireReturnedLeavesThePermitToItsCaller)
{
    gate().updateLimit(1);
    CancelToken token = CancelToken::create();
    const int holder = start(1, token);
    const int next = start();
    settle();
    // Once acquire has returned, cancelling the token no longer touches the permit; only release
    // frees it.
    token.cancel();
    settle();
    EXPECT_TRUE(granted(holder));
    EXPECT_TRUE(waiting(next));
    gate().release(permit(holder));
    settle();
    EXPECT_TRUE(granted(next));
}

TEST_F(GateTest, AlreadyCancelledCallerGetsNothing)
{
    CancelToken token = CancelToken::create();
    token.cancel();
    const int caller = start(1, token);
    settle();
    EXPECT_TRUE(withdrawn(caller));
    EXPECT_EQ(gate().activeRequests(), 0);
}

TEST_F(GateTest, ReleasingUnknownOrReleasedPermitsChangesNothing)
{
    gate().updateLimit(1);
    const int holder = start();
    const int next = start();
    settle();
    // A random UUID and a null UUID match no permit, so the slot stays held.
    gate().release(QUuid::createUuid());
    gate().release(QUuid());
    settle();
    EXPECT_EQ(gate().activeRequests(), 1);
    EXPECT_TRUE(waiting(next));

    gate().release(permit(holder));
    // The repeated release finds nothing; `next` still holds the only slot, which is why `third`
    // waits.
    gate().release(permit(holder));
    settle();
    EXPECT_TRUE(granted(next));
    EXPECT_EQ(gate().activeRequests(), 1);
    const int third = start();
    settle();
    EXPECT_TRUE(waiting(third));
}

TEST_F(GateTest, DestroyingTheGateWithdrawsItsWaiters)
{
    gate().updateLimit(1);
    start();
    const int queued = start();
    settle();
    // The holder's outcome was already written; only the queued caller is resumed, without a
    // permit.
    m_gate.reset();
    settle();
    EXPECT_TRUE(withdrawn(queued));
}

} // namespace
