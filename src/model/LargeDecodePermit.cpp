#include "model/LargeDecodePermit.h"

#include <algorithm>
#include <utility>

namespace lumerant {

namespace {

std::size_t indexOf(DecodePriority priority)
{
    return priority == DecodePriority::awaited ? 0 : 1;
}

} // namespace

LargeDecodePermit::Lease::Lease(Lease &&other) noexcept
    : m_permit(std::exchange(other.m_permit, nullptr))
    , m_caller(std::move(other.m_caller))
    , m_cancel(std::move(other.m_cancel))
    , m_forward(std::move(other.m_forward))
{
}

LargeDecodePermit::Lease &LargeDecodePermit::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        reset();
        m_permit = std::exchange(other.m_permit, nullptr);
        m_caller = std::move(other.m_caller);
        m_cancel = std::move(other.m_cancel);
        m_forward = std::move(other.m_forward);
    }
    return *this;
}

LargeDecodePermit::Lease::~Lease()
{
    reset();
}

bool LargeDecodePermit::Lease::yielded() const
{
    return m_cancel.isCancelled() && !m_caller.isCancelled();
}

void LargeDecodePermit::Lease::reset()
{
    // Unlinked first: a cancel of the caller's token may be running its forward on another thread,
    // and the stop callback's destructor waits for it.
    m_forward.reset();
    if (LargeDecodePermit *permit = std::exchange(m_permit, nullptr))
        permit->release();
    m_caller = CancelToken();
    m_cancel = CancelToken();
}

LargeDecodePermit &LargeDecodePermit::process()
{
    // Kept to the end of the program: a decode may still hold it while static objects go.
    static LargeDecodePermit *const permit = new LargeDecodePermit;
    return *permit;
}

LargeDecodePermit::Lease LargeDecodePermit::acquire(DecodePriority priority, const CancelToken &cancel)
{
    std::unique_lock lock(m_mutex);
    const quint64 ticket = m_nextTicket++;
    m_waiting[indexOf(priority)].push_back(ticket);
    if (priority == DecodePriority::awaited && !cancel.isCancelled())
        m_thumbnailHolder.cancel();
    // Ends when the permit is ours, or at once when the caller's token is cancelled.
    m_changed.wait(lock, cancel.stopToken(), [&] { return !m_held && isTurnOf(priority, ticket); });
    if (cancel.isCancelled()) {
        leave(priority, ticket);
        return {};
    }
    m_waiting[indexOf(priority)].pop_front();
    m_held = true;

    Lease lease;
    lease.m_permit = this;
    lease.m_caller = cancel;
    lease.m_cancel = CancelToken::create();
    if (priority == DecodePriority::thumbnail)
        m_thumbnailHolder = lease.m_cancel;
    lock.unlock();
    // Runs at once when the caller's token is cancelled by now.
    lease.m_forward = std::make_unique<std::stop_callback<Lease::Forward>>(cancel.stopToken(), Lease::Forward{lease.m_cancel});
    return lease;
}

int LargeDecodePermit::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_waiting[0].size() + m_waiting[1].size());
}

bool LargeDecodePermit::isTurnOf(DecodePriority priority, quint64 ticket) const
{
    const auto &awaited = m_waiting[indexOf(DecodePriority::awaited)];
    if (priority == DecodePriority::awaited)
        return awaited.front() == ticket;
    return awaited.empty() && m_waiting[indexOf(DecodePriority::thumbnail)].front() == ticket;
}

// Called with the mutex held by a waiter whose token was cancelled: whoever waited behind it may now
// be first.
void LargeDecodePermit::leave(DecodePriority priority, quint64 ticket)
{
    auto &queue = m_waiting[indexOf(priority)];
    queue.erase(std::find(queue.begin(), queue.end(), ticket));
    m_changed.notify_all();
}

void LargeDecodePermit::release()
{
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
        m_thumbnailHolder = CancelToken();
    }
    m_changed.notify_all();
}

} // namespace lumerant
