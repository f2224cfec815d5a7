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

// The permit that decodes needing much memory take in turn, so that parallel workers never hold two
// such images at once. Awaited decodes take it ahead of every waiting thumbnail, whatever came first,
// and each kind in the order it came. A thumbnail that holds it is asked to give it up as soon as an
// awaited decode waits (its lease's token is cancelled), so that no awaited decode waits out a
// thumbnail's decode, which runs at a tenth of a normal thread's weight and can take seconds; the
// thumbnail then waits for its turn again.
//
// Leases are taken and released on pool threads; the caller's token may be cancelled on the GUI
// thread, which ends a wait at once.
class LargeDecodePermit
{
public:
    // Holds the permit until it is destroyed or reset; empty when the wait was cancelled.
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
        // the permit: the token for the decode made under this lease.
        const CancelToken &cancel() const { return m_cancel; }
        // True when the permit was asked back while the caller's token still runs.
        bool yielded() const;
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
        CancelToken m_caller;
        CancelToken m_cancel;
        std::unique_ptr<std::stop_callback<Forward>> m_forward;
    };

    LargeDecodePermit() = default;
    LargeDecodePermit(const LargeDecodePermit &) = delete;
    LargeDecodePermit &operator=(const LargeDecodePermit &) = delete;

    // The one permit of the process.
    static LargeDecodePermit &process();

    // Blocks until the permit is the caller's; gives up at once, with an empty lease, when `cancel`
    // is or becomes cancelled first.
    Lease acquire(DecodePriority priority, const CancelToken &cancel);
    // How many decodes wait for it now.
    int waiting() const;

private:
    bool isTurnOf(DecodePriority priority, quint64 ticket) const;
    void leave(DecodePriority priority, quint64 ticket);
    void release();

    mutable std::mutex m_mutex;
    std::condition_variable_any m_changed;
    bool m_held = false;
    // The holding thumbnail's lease token; empty while the permit is free or awaited work holds it.
    CancelToken m_thumbnailHolder;
    // Tickets of the waiting decodes in the order they came, by priority.
    std::array<std::deque<quint64>, 2> m_waiting;
    quint64 m_nextTicket = 0;
};

} // namespace lumerant
