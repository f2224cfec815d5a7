#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>

#include <QtGlobal>

#include "base/CancelToken.h"

namespace lumerant {

// Who waits for a decode. Awaited decodes are the ones someone waits for or has paid for (a received
// answer's conversion, the consistency check, a preview the user opened, the account picture);
// thumbnails of lists, galleries and the history come by the hundred as the user scrolls.
enum class DecodePriority { awaited, thumbnail };

// The permit that decodes needing much memory take in turn, so that parallel workers never hold more
// than two such images at once, and never two thumbnails. It has two places: a thumbnail takes one
// only while no other thumbnail holds one and no awaited decode waits; an awaited decode takes either,
// ahead of every waiting thumbnail whatever came first. So an awaited decode asked for while a
// thumbnail decodes starts at once beside it, whatever the thumbnail's format: Qt's PNG and WebP
// readers cannot be stopped, and a thumbnail's decode runs at a tenth of a normal thread's weight
// and can take many seconds. Each kind goes in the order it came.
//
// Only when both places are held, one by a thumbnail, does a waiting awaited decode ask the thumbnail
// to give its place up (its lease's token is cancelled): a JPEG stops at its next row, a PNG or a
// WebP ends its decode first. A thumbnail that gave way waits again in its first place among the
// thumbnails, ahead of every one that came after it.
//
// Leases are taken and released on pool threads; the caller's token may be cancelled on the GUI
// thread, which ends a wait at once.
class LargeDecodePermit
{
public:
    // How many decodes may hold the permit at once: the bound of the memory they take together.
    static constexpr int places = 2;

    // Holds a place until it is destroyed or reset; empty when the wait was cancelled.
    class Lease
    {
    public:
        Lease() = default;
        Lease(Lease &&other) noexcept;
        Lease &operator=(Lease &&other) noexcept;
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease();

        explicit operator bool() const { return m_permit != nullptr; }
        // Cancelled with the caller's token and, for a thumbnail, when an awaited decode asks for
        // its place: the token for the decode made under this lease.
        const CancelToken &cancel() const { return m_cancel; }
        // True when the place was asked back while the caller's token still runs.
        bool yielded() const;
        // Gives the place back and waits for the next one in the lease's first turn, with a fresh
        // token; empty when the caller's token is cancelled first.
        void waitForTurnAgain();
        void reset();

    private:
        friend class LargeDecodePermit;
        // Passes a cancel of the caller's token on to the lease's.
        struct Forward
        {
            CancelToken to;
            void operator()() const { to.cancel(); }
        };

        LargeDecodePermit *m_permit = nullptr;
        DecodePriority m_priority = DecodePriority::awaited;
        quint64 m_ticket = 0;
        CancelToken m_caller;
        CancelToken m_cancel;
        std::unique_ptr<std::stop_callback<Forward>> m_forward;
    };

    LargeDecodePermit() = default;
    LargeDecodePermit(const LargeDecodePermit &) = delete;
    LargeDecodePermit &operator=(const LargeDecodePermit &) = delete;

    // The one permit of the process.
    static LargeDecodePermit &process();

    // Blocks until a place is the caller's; gives up at once, with an empty lease, when `cancel`
    // is or becomes cancelled first.
    Lease acquire(DecodePriority priority, const CancelToken &cancel);
    // How many decodes wait for it now.
    int waiting() const;

private:
    // Waits in the queue the ticket is in, with the mutex held, and hands out the place.
    Lease waitForTurn(std::unique_lock<std::mutex> &lock, DecodePriority priority, quint64 ticket,
                      const CancelToken &cancel);
    // Queues a ticket in the order tickets were handed out, so that one coming back keeps its turn.
    void enqueue(DecodePriority priority, quint64 ticket);
    bool isTurnOf(DecodePriority priority, quint64 ticket) const;
    void leave(DecodePriority priority, quint64 ticket);
    void releaseLocked(DecodePriority priority);
    void release(DecodePriority priority);

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    int m_heldByAwaited = 0;
    bool m_heldByThumbnail = false;
    // The holding thumbnail's lease token; empty while no thumbnail holds a place.
    CancelToken m_thumbnailHolder;
    // Tickets of the waiting decodes in the order they came, by priority.
    std::array<std::deque<quint64>, 2> m_waiting;
    quint64 m_nextTicket = 0;
};

} // namespace lumerant
