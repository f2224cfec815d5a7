/*
 * Checks the clock interface through small coroutines that sleep on it and record how and when
 * each sleep ended. Most tests drive a VirtualClock whose time moves only when the test calls
 * advance or advanceToNextWake, so every wake happens at a known instant. The coroutines start
 * running as soon as they are called, suspend at their first sleep and write into vectors and
 * flags the test owns. A cancelled sleeper is resumed only once Qt events are processed, and
 * cancelling does not move time. One final test runs the real system clock briefly, and one table
 * pins how secondsToDuration rounds and clamps.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include <QCoreApplication>
#include <QTimeZone>
#include <QTimer>

#include "support/VirtualClock.h"

using namespace lumerant;
using namespace std::chrono_literals;

namespace {

// One finished sleep: which coroutine it was, what sleep returned (true when the full duration
// passed, false when the token was cancelled) and the monotonic time it took. Defaulted equality
// lets a whole vector be compared against an expected list.
struct Wake
{
    int id;
    bool elapsed;
    Clock::Duration at; // since the sleep began
    bool operator==(const Wake &) const = default;
};

// Coroutines get everything by value or by pointer to state the test keeps alive until they end.
QCoro::Task<> sleepAndRecord(Clock *clock, int id, Clock::Duration duration, CancelToken token,
                             std::vector<Wake> *wakes)
{
    // Read before the await, so the recorded time covers only what passed while suspended.
    const Clock::TimePoint start = clock->monotonicNow();
    // A cancelled token answers false, and a zero or negative duration answers true, without
    // suspending at all (see the test at 232).
    const bool elapsed = co_await clock->sleep(duration, token);
    wakes->push_back({id, elapsed, clock->monotonicNow() - start});
}

// Sleeps twice in a row, so the second sleep starts while the clock is being advanced.
QCoro::Task<> sleepTwice(Clock *clock, int id, Clock::Duration first, Clock::Duration second,
                         std::vector<Wake> *wakes)
{
    // The recorded time spans both sleeps, so coroutine 5 in the first test records 5 s + 10 s =
    // 15 s.
    const Clock::TimePoint start = clock->monotonicNow();
    co_await clock->sleep(first);
    co_await clock->sleep(second);
    wakes->push_back({id, true, clock->monotonicNow() - start});
}

// A service check that runs at once and then every 60 s until cancelled, like a settings page's
// periodic check; records the wall time of each check.
QCoro::Task<> checkPeriodically(Clock *clock, CancelToken token, std::vector<QDateTime> *checks, bool *ended)
{
    // Tested at the top so that a token cancelled between wakes stops the loop before another
    // check is recorded.
    while (!token.isCancelled()) {
        checks->push_back(clock->wallNow());
        const bool elapsed = co_await clock->sleep(60s, token);
        // A false result means the token was cancelled mid-sleep; breaking out is what lets the
        // flag below be set.
        if (!elapsed)
            break;
    }
    *ended = true;
}

// Retries with growing delays until an attempt succeeds; attempts counted in *attempts.
QCoro::Task<> retryWithBackOff(Clock *clock, int succeedOnAttempt, std::vector<Clock::Duration> *waits, bool *done)
{
    // The last delay repeats once the list is used up.
    static constexpr Clock::Duration delays[] = {3s, 10s, 30s, 60s, 120s};
    for (int attempt = 0;; ++attempt) {
        // Attempts count from zero, so a value of 1 succeeds before any wait and a value of 7
        // waits six times.
        if (attempt + 1 == succeedOnAttempt)
            break;
        // The index is clamped to the last entry: attempts 0 to 5 wait 3, 10, 30, 60, 120 and 120
        // s.
        const Clock::Duration delay = delays[std::min<size_t>(attempt, std::size(delays) - 1)];
        const Clock::TimePoint start = clock->monotonicNow();
        co_await clock->sleep(delay);
        waits->push_back(clock->monotonicNow() - start);
    }
    *done = true;
}

} // namespace

TEST(VirtualClock, WakesSleepersInDeadlineOrderAtTheirDeadlines)
{
    VirtualClock clock;
    std::vector<Wake> wakes;
    sleepAndRecord(&clock, 1, 30s, {}, &wakes);
    sleepAndRecord(&clock, 2, 10s, {}, &wakes);
    sleepAndRecord(&clock, 3, 20s, {}, &wakes);
    sleepAndRecord(&clock, 4, 10s, {}, &wakes); // same deadline as 2: wakes after it
    sleepTwice(&clock, 5, 5s, 10s, &wakes);    // second sleep begins during the advance
    ASSERT_EQ(clock.pendingSleepers(), 5);
    const Clock::TimePoint start = clock.monotonicNow();

    // The earliest deadline is at 10 s, so 9 s wakes nobody.
    clock.advance(9s);
    EXPECT_TRUE(wakes.empty());
    // This single advance reaches 25 s. Sleeper 5's second sleep is only registered at 5 s, during
    // the advance, and must still wake at 15 s, in deadline order between the 10 s and 20 s wakes.
    clock.advance(16s);

    const std::vector<Wake> expected{{2, true, 10s}, {4, true, 10s}, {5, true, 15s}, {3, true, 20s}};
    EXPECT_EQ(wakes, expected);
    EXPECT_EQ(clock.monotonicNow() - start, 25s);
    EXPECT_EQ(clock.pendingSleepers(), 1);
    // Jumps straight to the one remaining deadline at 30 s; with none pending it returns false and
    // leaves time where it was.
    ASSERT_TRUE(clock.advanceToNextWake());
    EXPECT_EQ(wakes.back(), (Wake{1, true, 30s}));
    EXPECT_EQ(clock.monotonicNow() - start, 30s);
    EXPECT_FALSE(clock.advanceToNextWake());
    EXPECT_EQ(clock.monotonicNow() - start, 30s);
}

TEST(VirtualClock, CancellingASleeperResumesItWithFalseWithoutMovingTime)
{
    VirtualClock clock;
    std::vector<Wake> wakes;
    const CancelToken token = CancelToken::create();
    sleepAndRecord(&clock, 1, 60s, token, &wakes);
    // A sleeper on a child token is woken by cancelling the parent as well.
    sleepAndRecord(&clock, 2, 60s, token.child(), &wakes);
    sleepAndRecord(&clock, 3, 60s, {}, &wakes);
    clock.advance(10s);

    token.cancel();
    // Both cancelled sleepers leave the pending set at once, even though they have not resumed
    // yet.
    EXPECT_EQ(clock.pendingSleepers(), 1);
    EXPECT_TRUE(wakes.empty()) << "resumed inside cancel()";
    // Delivers the deferred resumptions; both record 10 s, proving the cancel did not move time.
    QCoreApplication::processEvents();
    const std::vector<Wake> cancelled{{1, false, 10s}, {2, false, 10s}};
    EXPECT_EQ(wakes, cancelled);

    // The uncancelled sleeper still wakes at its own deadline, 10 s + 50 s = 60 s.
    clock.advance(50s);
    ASSERT_EQ(wakes.size(), 3u);
    EXPECT_EQ(wakes.back(), (Wake{3, true, 60s}));
}

TEST(VirtualClock, CancelledTokenOrNoDurationAnswersWithoutSuspending)
{
    VirtualClock clock;
    std::vector<Wake> wakes;
    const CancelToken cancelled = CancelToken::create();
    cancelled.cancel();
    sleepAndRecord(&clock, 1, 5s, cancelled, &wakes);
    sleepAndRecord(&clock, 2, 0s, {}, &wakes);
    sleepAndRecord(&clock, 3, -5s, {}, &wakes);
    // A cancelled token wins over a zero duration: the result is false.
    sleepAndRecord(&clock, 4, 0s, cancelled, &wakes);
    const std::vector<Wake> expected{{1, false, 0s}, {2, true, 0s}, {3, true, 0s}, {4, false, 0s}};
    EXPECT_EQ(wakes, expected);
    EXPECT_EQ(clock.pendingSleepers(), 0);
}

TEST(VirtualClock, PeriodicCheckEverySixtySecondsRunsInVirtualTime)
{
    VirtualClock clock;
    const QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    clock.setWallNow(start);
    const CancelToken token = CancelToken::create();
    std::vector<QDateTime> checks;
    bool ended = false;
    checkPeriodically(&clock, token, &checks, &ended);

    // The first check runs at once and the next is due only at 60 s.
    clock.advance(59s);
    EXPECT_EQ(checks.size(), 1u);
    clock.advance(1s);
    // Checks now stand at 0, 60, 120, 180 and 240 s: five in all, the last 240 s after the start.
    clock.advance(std::chrono::minutes(3));
    ASSERT_EQ(checks.size(), 5u);
    EXPECT_EQ(checks.back(), start.addSecs(240));

    // Ends the sleep begun after the 240 s check; the coroutine finishes only after events are
    // processed.
    token.cancel();
    QCoreApplication::processEvents();
    EXPECT_TRUE(ended);
    EXPECT_EQ(clock.pendingSleepers(), 0);
}

TEST(VirtualClock, GrowingBackOffWaitsEachDelayInFull)
{
    VirtualClock clock;
    std::vector<Clock::Duration> waits;
    bool done = false;
    retryWithBackOff(&clock, 7, &waits, &done);
    // Steps from wake to wake; a false result stops the loop if the coroutine is left with nothing
    // pending.
    while (!done && clock.advanceToNextWake()) {
    }
    const std::vector<Clock::Duration> expected{3s, 10s, 30s, 60s, 120s, 120s};
    EXPECT_TRUE(done);
    EXPECT_EQ(waits, expected);
}

TEST(VirtualClock, WallTimeFollowsMonotonicTime)
{
    VirtualClock clock;
    EXPECT_EQ(clock.wallNow(), VirtualClock::defaultWallStart());
    EXPECT_EQ(clock.wallNow().timeSpec(), Qt::UTC);
    // Wall time starts at defaultWallStart in UTC and moves by exactly what monotonic time moves.
    clock.advance(1500ms);
    EXPECT_EQ(clock.wallNow(), VirtualClock::defaultWallStart().addMSecs(1500));

    const QDateTime later = QDateTime(QDate(2030, 6, 1), QTime(8, 0), QTimeZone::utc());
    // Re-bases wall time only; monotonic time keeps counting from where it was.
    clock.setWallNow(later);
    clock.advance(2s);
    EXPECT_EQ(clock.wallNow(), later.addSecs(2));
    EXPECT_GT(clock.monotonicNow().time_since_epoch(), 0s);
}

TEST(Clock, SecondsToDurationRoundsAndClamps)
{
    struct Row
    {
        double seconds;
        Clock::Duration expected;
    };
    // Sub-second values come back exact (0.35 s → 350 ms, 1e-9 s → 1 ns), zero, negative and NaN
    // all give 0, and values too big for a Duration, including infinity, saturate at
    // Duration::max().
    const Row rows[] = {
        {0.35, 350ms},
        {12.5, 12500ms},
        {1e-9, 1ns},
        {0.0, 0ns},
        {-3.0, 0ns},
        {std::nan(""), 0ns},
        {1e12, Clock::Duration::max()},
        {std::numeric_limits<double>::infinity(), Clock::Duration::max()},
    };
    for (const Row &row : rows)
        EXPECT_EQ(secondsToDuration(row.seconds), row.expected) << row.seconds;
}

// The one test on real time: a short sleep elapses in full, and a long one ends at once when
// cancelled.
TEST(SystemClock, SleepsInRealTimeAndStopsOnCancel)
{
    Clock &clock = Clock::system();
    std::vector<Wake> wakes;
    const Clock::TimePoint start = clock.monotonicNow();
    // waitFor runs an event loop until the coroutine finishes.
    QCoro::waitFor(sleepAndRecord(&clock, 1, 20ms, {}, &wakes));
    ASSERT_EQ(wakes.size(), 1u);
    EXPECT_TRUE(wakes[0].elapsed);
    // Only a lower bound, because a real sleep may overrun.
    EXPECT_GE(wakes[0].at, 20ms);
    EXPECT_GE(clock.monotonicNow() - start, 20ms);

    const CancelToken token = CancelToken::create();
    // A zero-delay timer fires only once waitFor's loop runs, by which time the coroutine is
    // already suspended in its hour-long sleep.
    QTimer::singleShot(0, [token] { token.cancel(); });
    QCoro::waitFor(sleepAndRecord(&clock, 2, std::chrono::hours(1), token, &wakes));
    ASSERT_EQ(wakes.size(), 2u);
    EXPECT_FALSE(wakes[1].elapsed);
    // Well under the hour, so the cancel ended the sleep early.
    EXPECT_LT(wakes[1].at, 1s);
    // The system clock's wall time must agree with Qt's current UTC time to within a second.
    EXPECT_LE(qAbs(clock.wallNow().secsTo(QDateTime::currentDateTimeUtc())), 1);
}
