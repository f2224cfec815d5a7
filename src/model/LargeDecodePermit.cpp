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
    , m_priority(other.m_priority)
    , m_ticket(other.m_ticket)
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
        m_priority = other.m_priority;
        m_ticket = other.m_ticket;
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

void LargeDecodePermit::Lease::waitForTurnAgain()
{
    LargeDecodePermit *const permit = std::exchange(m_permit, nullptr);
    if (!permit)
        return;
    m_forward.reset();
    const CancelToken caller = std::exchange(m_caller, CancelToken());
    m_cancel = CancelToken();
    std::unique_lock lock(permit->m_mutex);
    permit->releaseLocked(m_priority);
    permit->enqueue(m_priority, m_ticket);
    *this = permit->waitForTurn(lock, m_priority, m_ticket, caller);
}

void LargeDecodePermit::Lease::reset()
{
    // Unlinked first: a cancel of the caller's token may be running its forward on another thread,
    // and the stop callback's destructor waits for it.
    m_forward.reset();
    if (LargeDecodePermit *permit = std::exchange(m_permit, nullptr))
        permit->release(m_priority);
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
    enqueue(priority, ticket);
    if (priority == DecodePriority::awaited && !isTurnOf(priority, ticket) && !cancel.isCancelled())
        m_thumbnailHolder.cancel();
    return waitForTurn(lock, priority, ticket, cancel);
}

int LargeDecodePermit::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_waiting[0].size() + m_waiting[1].size());
}

LargeDecodePermit::Lease LargeDecodePermit::waitForTurn(std::unique_lock<std::mutex> &lock, DecodePriority priority,
                                                        quint64 ticket, const CancelToken &cancel)
{
    // Ends when a place is ours, or at once when the caller's token is cancelled.
    m_changed.wait(lock, cancel.stopToken(), [&] { return isTurnOf(priority, ticket); });
    if (cancel.isCancelled()) {
        leave(priority, ticket);
        return {};
    }
    m_waiting[indexOf(priority)].pop_front();

    Lease lease;
    lease.m_permit = this;
    lease.m_priority = priority;
    lease.m_ticket = ticket;
    lease.m_caller = cancel;
    lease.m_cancel = CancelToken::create();
    if (priority == DecodePriority::thumbnail) {
        m_heldByThumbnail = true;
        m_thumbnailHolder = lease.m_cancel;
    } else {
        ++m_heldByAwaited;
    }
    // The next awaited decode may now be first with the other place free.
    m_changed.notify_all();
    lock.unlock();
    // Runs at once when the caller's token is cancelled by now.
    lease.m_forward = std::make_unique<std::stop_callback<Lease::Forward>>(cancel.stopToken(), Lease::Forward{lease.m_cancel});
    return lease;
}

void LargeDecodePermit::enqueue(DecodePriority priority, quint64 ticket)
{
    auto &queue = m_waiting[indexOf(priority)];
    queue.insert(std::upper_bound(queue.begin(), queue.end(), ticket), ticket);
}

bool LargeDecodePermit::isTurnOf(DecodePriority priority, quint64 ticket) const
{
    if (m_heldByAwaited + int(m_heldByThumbnail) >= places)
        return false;
    const auto &awaited = m_waiting[indexOf(DecodePriority::awaited)];
    if (priority == DecodePriority::awaited)
        return awaited.front() == ticket;
    return !m_heldByThumbnail && awaited.empty() && m_waiting[indexOf(DecodePriority::thumbnail)].front() == ticket;
}

// Called with the mutex held by a waiter whose token was cancelled: whoever waited behind it may now
// be first.
void LargeDecodePermit::leave(DecodePriority priority, quint64 ticket)
{
    auto &queue = m_waiting[indexOf(priority)];
    queue.erase(std::find(queue.begin(), queue.end(), ticket));
    m_changed.notify_all();
}

void LargeDecodePermit::releaseLocked(DecodePriority priority)
{
    if (priority == DecodePriority::thumbnail) {
        m_heldByThumbnail = false;
        m_thumbnailHolder = CancelToken();
    } else {
        --m_heldByAwaited;
    }
    m_changed.notify_all();
}

void LargeDecodePermit::release(DecodePriority priority)
{
    const std::lock_guard lock(m_mutex);
    releaseLocked(priority);
}

} // namespace lumerant
