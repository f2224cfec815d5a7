/*
 * Implements the real clock: boot-time readings through clock_gettime, and sleeps whose fast paths
 * in Clock::sleep and sleepUntil answer without suspending, so waitUntil is reached only when a
 * wait must really happen. SystemClock's waitUntil awaits a TimerSleep, which lives in the
 * awaiting coroutine's frame and owns a heap QTimer and a cancel registration for the length of
 * one suspension. Whichever comes first, the final timeout or the cancellation, calls finish,
 * which tears both down before resuming the coroutine. Real-valued seconds are also converted to
 * durations here.
 */
#include "base/Clock.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <utility>

#include <QTimer>

namespace lumerant {

namespace {

// An already completed task, so the fast paths hand back their answer without any timer.
QCoro::Task<bool> ready(bool value)
{
    co_return value;
}

// One sleep on the real clock. The timer is re-armed when it fires before the deadline (Qt's
// timers count milliseconds on another kernel clock), so a sleep never ends early.
class TimerSleep
{
public:
    TimerSleep(Clock::TimePoint deadline, CancelToken token)
        : m_deadline(deadline)
        , m_token(std::move(token))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        // The timer exists only while suspended; finish schedules its deletion.
        m_timer = new QTimer;
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { onTimeout(); });
        armTimer();
        // Registered after the timer is armed, because a callback that runs at once calls finish,
        // which needs m_timer.
        m_registration = m_token.onCancelled([this] { finish(false); });
    }

    bool await_resume() const noexcept { return m_elapsed; }

private:
    void armTimer()
    {
        using std::chrono::milliseconds;
        // Rounding up keeps the timer from firing before the deadline; the clamp fits QTimer's int
        // milliseconds, so a deadline of TimePoint::max fires after about 24.8 days and is
        // re-armed from onTimeout, and a past deadline becomes 0.
        const milliseconds remaining = std::chrono::ceil<milliseconds>(m_deadline - MonotonicClock::now());
        const milliseconds longest(std::numeric_limits<int>::max());
        m_timer->start(std::clamp(remaining, milliseconds(0), longest));
    }

    void onTimeout()
    {
        if (MonotonicClock::now() < m_deadline)
            armTimer();
        else
            finish(true);
    }

    void finish(bool elapsed)
    {
        m_elapsed = elapsed;
        // Dropping the registration first means a later cancel() finds no callback and cannot call
        // finish a second time.
        m_registration.reset();
        // Called from the timer's own signal: delete it later, not here.
        m_timer->disconnect();
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
        // A timeout resumes at once because it already runs from the event loop; nothing may touch
        // members after the resume, since the frame holding this object can be gone.
        if (elapsed)
            m_handle.resume();
        else
            detail::resumeOnNextTurn(m_handle);
    }

    Clock::TimePoint m_deadline;
    CancelToken m_token;
    CancelToken::Registration m_registration;
    std::coroutine_handle<> m_handle;
    QTimer *m_timer = nullptr;
    bool m_elapsed = false;
};

class SystemClock final : public Clock
{
public:
    TimePoint monotonicNow() const override { return MonotonicClock::now(); }
    QDateTime wallNow() const override { return QDateTime::currentDateTimeUtc(); }

protected:
    QCoro::Task<bool> waitUntil(TimePoint deadline, CancelToken token) override
    {
        co_return co_await TimerSleep(deadline, std::move(token));
    }
};

} // namespace

MonotonicClock::time_point MonotonicClock::now() noexcept
{
    timespec spec{};
    clock_gettime(CLOCK_BOOTTIME, &spec);
    return time_point(std::chrono::seconds(spec.tv_sec) + std::chrono::nanoseconds(spec.tv_nsec));
}

QCoro::Task<bool> Clock::sleep(Duration duration, CancelToken token)
{
    if (token.isCancelled())
        return ready(false);
    if (duration <= Duration::zero())
        return ready(true);
    const TimePoint now = monotonicNow();
    // Saturates instead of overflowing: when now + duration would pass the largest time point, the
    // deadline is TimePoint::max.
    const TimePoint deadline = duration >= TimePoint::max() - now ? TimePoint::max() : now + duration;
    return sleepUntil(deadline, std::move(token));
}

QCoro::Task<bool> Clock::sleepUntil(TimePoint deadline, CancelToken token)
{
    if (token.isCancelled())
        return ready(false);
    if (deadline <= monotonicNow())
        return ready(true);
    return waitUntil(deadline, std::move(token));
}

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

Clock::Duration secondsToDuration(double seconds)
{
    // Written as a negation so that NaN, which fails every comparison, also becomes zero.
    if (!(seconds > 0))
        return Clock::Duration::zero();
    const double nanoseconds = seconds * 1e9;
    // Compared as doubles before the cast, because converting an out-of-range double to an integer
    // is undefined; the bound rounds up to 2^63, so >= keeps the cast in range. Example: 12.5
    // becomes 12500000000 ns.
    if (nanoseconds >= static_cast<double>(Clock::Duration::max().count()))
        return Clock::Duration::max();
    return Clock::Duration(static_cast<Clock::Duration::rep>(std::llround(nanoseconds)));
}

} // namespace lumerant
