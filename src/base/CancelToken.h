#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stop_token>

#include <QtGlobal>

#include "base/CoroutineSupport.h"

namespace lumerant {

// Explicit, cooperative cancellation. A CancelToken is a cheap handle: copies share one state, and
// cancelling through any copy cancels them all. Every wait that was given the token (clock sleeps,
// single-flight waits, network replies, admission permits) ends early when it is cancelled.
//
//     CancelToken token = CancelToken::create();
//     const bool elapsed = co_await clock.sleep(60s, token);   // another task calls token.cancel()
//     if (!elapsed || token.isCancelled()) co_return;
//
// Guarantees:
// - A default-constructed token never cancels; cancel() on it does nothing. Use it for "no
//   cancellation".
// - Cancellation is final: a cancelled token never becomes uncancelled. Owners that restart work
//   make a new token.
// - cancel() runs the registered callbacks synchronously, in registration order, each exactly once.
//   A callback registered on an already cancelled token runs at once, inside onCancelled().
// - Waits built on the token do not resume their coroutine inside cancel(): they resume it on the
//   next turn of the event loop (see detail::resumeOnNextTurn). An owner may therefore cancel its
//   work from its destructor; the woken coroutines run after the owner is gone and find their
//   QPointers null.
// - A child token is cancelled with its parent, and can also be cancelled on its own without
//   touching the parent.
//
// Threads: cancel(), onCancelled() and the callbacks belong to the thread that runs the waits (the
// GUI thread). isCancelled() is an atomic read and may be polled from background work, and a wait
// on a pool thread ends at once through stopToken(). A token on which no callback is ever
// registered, made by background work for its own use, may be cancelled from any thread.
class CancelToken
{
    struct State;

public:
    // Keeps a callback registered for as long as it lives; destroying or resetting it unregisters
    // the callback, so a callback can safely point into the waiting coroutine's frame.
    class Registration
    {
    public:
        Registration() = default;
        Registration(Registration &&other) noexcept;
        Registration &operator=(Registration &&other) noexcept;
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;
        ~Registration();

        void reset();

    private:
        friend class CancelToken;
        Registration(std::weak_ptr<State> state, quint64 id);

        std::weak_ptr<State> m_state;
        quint64 m_id = 0;
    };

    CancelToken() = default;

    // A new token that can be cancelled.
    static CancelToken create();
    // A new token that is cancelled when this one is (at once if this one already is).
    CancelToken child() const;

    void cancel() const;
    bool isCancelled() const;
    // False for a default-constructed token.
    bool canBeCancelled() const { return m_state != nullptr; }

    // Stopped when this token is cancelled, for waits on other threads: std::condition_variable_any
    // waits that take it end at once, and a std::stop_callback on it runs on the cancelling thread.
    // A default-constructed token's never stops.
    std::stop_token stopToken() const;

    // Calls `callback` once when the token is cancelled (immediately if it already is). Never
    // called for a default-constructed token.
    [[nodiscard]] Registration onCancelled(std::function<void()> callback) const;

private:
    explicit CancelToken(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace lumerant
