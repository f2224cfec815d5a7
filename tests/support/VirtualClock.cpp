/*
 * A test clock whose monotonic time moves only when advance or advanceToNextWake is called. Each
 * waitUntil suspends a Sleep awaiter that files itself in a multimap by deadline. Advancing pops
 * sleepers from the front, sets the time to each one's deadline, resumes its coroutine and drains
 * posted events before the next. Cancellation removes a sleeper through its stored map position
 * and resumes it later with false. Wall time is derived from monotonic time and an anchor pair
 * that setWallNow resets.
 */
#include "support/VirtualClock.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QTimeZone>

namespace lumerant {

// A sleeper lives in its coroutine's frame; the clock holds a pointer to it only while it waits.
class VirtualClock::Sleep
{
public:
    Sleep(VirtualClock *clock, TimePoint deadline, CancelToken token)
        : m_clock(clock)
        , m_deadline(deadline)
        , m_token(std::move(token))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        // A multimap inserts an equal key after the ones already present, so equal deadlines wake
        // in the order they began. The stored iterator stays valid while other entries come and
        // go.
        m_position = m_clock->m_sleepers.emplace(m_deadline, this);
        m_registration = m_token.onCancelled([this] { cancel(); });
    }

    bool await_resume() const noexcept { return m_elapsed; }

    TimePoint deadline() const { return m_deadline; }

    // The clock has already taken the sleeper out of its list.
    void wake()
    {
        m_registration.reset();
        m_elapsed = true;
        m_handle.resume();
    }

    void abandon()
    {
        m_registration.reset();
        // Neither the clock nor a cancellation will resume the coroutine afterwards, so it stays
        // suspended.
        m_clock = nullptr;
    }

private:
    void cancel()
    {
        // The sleeper resumes on a later turn, not here, so the code that cancelled runs on first.
        m_clock->m_sleepers.erase(m_position);
        m_elapsed = false;
        detail::resumeOnNextTurn(m_handle);
    }

    VirtualClock *m_clock;
    TimePoint m_deadline;
    CancelToken m_token;
    CancelToken::Registration m_registration;
    Sleepers::iterator m_position;
    std::coroutine_handle<> m_handle;
    bool m_elapsed = false;
};

VirtualClock::VirtualClock(QDateTime wallStart)
    : m_now(std::chrono::hours(1))
    , m_wallAnchor(m_now)
    , m_wallAtAnchor(wallStart.toUTC())
{
}

VirtualClock::~VirtualClock()
{
    for (const auto &[deadline, sleep] : m_sleepers)
        sleep->abandon();
}

QDateTime VirtualClock::wallNow() const
{
    // Floors to whole milliseconds: 1.9 ms after the anchor adds 1 ms.
    const auto elapsed = std::chrono::floor<std::chrono::milliseconds>(m_now - m_wallAnchor);
    return m_wallAtAnchor.addMSecs(elapsed.count());
}

void VirtualClock::setWallNow(const QDateTime &wallNow)
{
    m_wallAnchor = m_now;
    m_wallAtAnchor = wallNow.toUTC();
}

void VirtualClock::advance(Duration duration)
{
    const Duration step = std::max(duration, Duration::zero());
    // Saturates instead of overflowing: a step past the largest time point wakes every sleeper and
    // leaves the clock at the maximum.
    const TimePoint target = step >= TimePoint::max() - m_now ? TimePoint::max() : m_now + step;
    wakeUntil(target);
    m_now = std::max(m_now, target);
}

bool VirtualClock::advanceToNextWake()
{
    const std::optional<TimePoint> next = nextWake();
    if (!next)
        return false;
    wakeUntil(*next);
    // A deadline already in the past leaves the time where it is.
    m_now = std::max(m_now, *next);
    return true;
}

std::optional<VirtualClock::TimePoint> VirtualClock::nextWake() const
{
    if (m_sleepers.empty())
        return std::nullopt;
    return m_sleepers.begin()->first;
}

QDateTime VirtualClock::defaultWallStart()
{
    return QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
}

QCoro::Task<bool> VirtualClock::waitUntil(TimePoint deadline, CancelToken token)
{
    co_return co_await Sleep(this, deadline, std::move(token));
}

void VirtualClock::wakeUntil(TimePoint target)
{
    // Re-reads the front each time: a woken coroutine may add, cancel or end other sleeps.
    while (!m_sleepers.empty() && m_sleepers.begin()->first <= target) {
        Sleep *sleep = m_sleepers.begin()->second;
        m_sleepers.erase(m_sleepers.begin());
        // A deadline already behind the clock does not move it back.
        m_now = std::max(m_now, sleep->deadline());
        sleep->wake();
        // Runs what the woken coroutine posted before the next sleeper wakes.
        QCoreApplication::processEvents();
    }
}

} // namespace lumerant
