#pragma once

#include <map>
#include <optional>

#include "base/Clock.h"

namespace lumerant {

// A clock for tests and benchmarks in which time stands still until the test moves it, so that a
// 60 s back-off or a 0.35 s debounce is checked in microseconds and without timing guesses.
//
//     VirtualClock clock;
//     auto task = service.checkPeriodically(clock);   // sleeps 60 s on the clock
//     clock.advance(std::chrono::seconds(59));        // nothing happens yet
//     clock.advance(std::chrono::seconds(1));         // the sleeper wakes and runs to its next wait
//
// Guarantees:
// - advance() wakes every sleeper whose deadline falls within the step, in deadline order (equal
//   deadlines in the order they began). Before each wake the clock reads exactly that sleeper's
//   deadline; the woken coroutine runs to its next suspension, then the events it posted are
//   processed, before the next sleeper wakes. A sleep that a woken coroutine begins within the
//   step wakes in the same call. Afterwards the clock reads the end of the step.
// - A sleeper whose token is cancelled leaves the clock at once (pendingSleepers() drops) and
//   resumes with false on the next event-loop turn; time does not move.
// - Wall time moves with monotonic time, from a fixed, settable start (2025-01-01T00:00:00Z
//   unless given), at millisecond precision.
// - Monotonic time starts at one hour, not zero, so code that takes a zero time point for "unset"
//   shows up in tests.
// - Destroying the clock leaves its remaining sleepers suspended for good: keep the clock alive
//   longer than the code under test.
//
// Single-threaded: use it on the thread that runs the test's event loop.
class VirtualClock final : public Clock
{
public:
    explicit VirtualClock(QDateTime wallStart = defaultWallStart());
    ~VirtualClock() override;

    TimePoint monotonicNow() const override { return m_now; }
    QDateTime wallNow() const override;
    // Sets the wall time of the current instant; later instants follow from it.
    void setWallNow(const QDateTime &wallNow);

    // Moves time forward by `duration` (not below zero), waking the sleepers due within it.
    void advance(Duration duration);
    // Moves time to the earliest deadline and wakes the sleepers due then; false (and time
    // unchanged) when nobody sleeps.
    bool advanceToNextWake();

    int pendingSleepers() const { return static_cast<int>(m_sleepers.size()); }
    std::optional<TimePoint> nextWake() const;

    static QDateTime defaultWallStart();

protected:
    QCoro::Task<bool> waitUntil(TimePoint deadline, CancelToken token) override;

private:
    class Sleep;
    using Sleepers = std::multimap<TimePoint, Sleep *>;

    void wakeUntil(TimePoint target);

    TimePoint m_now;
    TimePoint m_wallAnchor;
    QDateTime m_wallAtAnchor;
    Sleepers m_sleepers;
};

} // namespace lumerant
