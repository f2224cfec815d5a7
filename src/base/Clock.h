#pragma once

#include <chrono>
#include <cstdint>

#include <QCoroTask>
#include <QDateTime>

#include "base/CancelToken.h"

namespace lumerant {

// The time base of Clock::monotonicNow(): the kernel's boot-time clock, which, unlike
// std::chrono::steady_clock, keeps counting while the computer is suspended, so that "60 s after"
// means 60 s of real time. It is a distinct type so that its time points cannot be mixed up with
// steady_clock's. Read it through a Clock, never directly, so that tests can run in virtual time.
struct MonotonicClock
{
    using rep = std::int64_t;
    using period = std::nano;
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<MonotonicClock>;
    static constexpr bool is_steady = true;
    static time_point now() noexcept;
};

// The injectable source of time and the only way to wait. Services take a `Clock &` (default
// Clock::system()); tests pass a VirtualClock (tests/support), in which a 60 s back-off takes no real time.
//
//     const bool elapsed = co_await clock.sleep(std::chrono::milliseconds(350), token);
//     if (!elapsed)
//         co_return;                                  // cancelled: the debounce ends quietly
//
// Bind the result to a local as above: GCC 12 miscompiles a co_await written inside an if or while
// condition (the program crashes when the awaited task completes).
//
// Guarantees of sleep() and sleepUntil():
// - They yield true when the full time has elapsed (monotonicNow() >= the deadline on resumption;
//   never early) and false when the token was cancelled first. An interrupted sleep is not an
//   error; callers just check the result.
// - A token that is already cancelled yields false at once; otherwise a duration <= 0 (or a
//   deadline already reached) yields true at once, without suspending.
// - A sleep ended by cancellation resumes on the next event-loop turn, never inside cancel().
// - The coroutine resumes on the thread that awaited it, which must run a Qt event loop.
// - A clock must outlive every sleep on it. Coroutines hold no reference to the clock after the
//   sleep has ended.
//
// wallNow() is the calendar time in UTC, for timestamps that are stored or shown; intervals are
// always measured on monotonicNow().
class Clock
{
public:
    using Duration = MonotonicClock::duration;
    using TimePoint = MonotonicClock::time_point;

    virtual ~Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;

    virtual TimePoint monotonicNow() const = 0;
    virtual QDateTime wallNow() const = 0;

    QCoro::Task<bool> sleep(Duration duration, CancelToken token = {});
    QCoro::Task<bool> sleepUntil(TimePoint deadline, CancelToken token = {});

    // The real clock: boot time, the system's UTC time, sleeps through a precise QTimer.
    static Clock &system();

protected:
    Clock() = default;

    // Called only with a deadline in the future and a token not yet cancelled.
    virtual QCoro::Task<bool> waitUntil(TimePoint deadline, CancelToken token) = 0;
};

// Converts seconds given as a real number (spacings such as 12.5 s, jitter) to a Clock duration;
// negative and NaN become zero, values beyond the range become the largest duration.
Clock::Duration secondsToDuration(double seconds);

} // namespace lumerant
