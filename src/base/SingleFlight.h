#pragma once

#include <algorithm>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QCoroTask>
#include <QtGlobal>

#include "base/CancelToken.h"
#include "base/CoroutineSupport.h"

namespace lumerant {

// Shares one running operation among every caller that needs its result at the same time (a token
// refresh, an account-status fetch, a download of one URL):
//
//     SingleFlight<RefreshResult> m_refresh;                       // member of the owner
//
//     const auto exchange = [self = QPointer(this)](CancelToken token) { return exchangeToken(self, token); };
//     const std::optional<RefreshResult> result = co_await m_refresh.run(exchange, callerToken);
//     if (!result) co_return;                                       // cancelled or abandoned
//
// Guarantees:
// - The first run() starts the operation (calls `start` with the flight's cancel token); every
//   run() while it is in flight joins it and its `start` is not called. When the operation ends,
//   each caller still waiting gets a copy of its value, and the next run() starts a new operation.
//   An operation that ends before it first suspends has ended: the next run() starts another.
// - A caller whose own token is cancelled stops waiting and gets std::nullopt on the next
//   event-loop turn; the operation keeps running for the others, even when nobody waits any more.
// - abandon() (and destroying the SingleFlight) ends the flight: the operation's token is
//   cancelled, its eventual value is dropped, every waiting caller gets std::nullopt on the next
//   event-loop turn, and the next run() starts afresh. This is how an owner invalidates work of an
//   ended session.
// - The operation holds no reference to the SingleFlight, so the owner may be destroyed while it
//   runs. `start` must capture the owner through a QPointer (or not at all), never by reference.
//   The flight keeps its copy of `start` until the operation ends, so the captures of a coroutine
//   lambda stay valid across its suspensions.
// - Exceptions are not used in this code base: an operation that throws anyway is logged as a
//   critical error and its callers get std::nullopt, rather than waiting for ever.
//
// GUI thread only; T must be copyable.
template<typename T>
class SingleFlight
{
public:
    using Operation = std::function<QCoro::Task<T>(CancelToken)>;

    SingleFlight() = default;
    SingleFlight(const SingleFlight &) = delete;
    SingleFlight &operator=(const SingleFlight &) = delete;
    ~SingleFlight() { abandon(); }

    // `start` is any callable taking a CancelToken and returning QCoro::Task<T>, passed by name
    // (see detail::safeToPassInCoAwait).
    template<typename F>
    QCoro::Task<std::optional<T>> run(F &&start, CancelToken token = {});

    bool isRunning() const { return m_current && !m_current->ended; }
    int waiterCount() const { return isRunning() ? static_cast<int>(m_current->waiters.size()) : 0; }

    void abandon();

private:
    class Wait;

    struct Flight
    {
        CancelToken token = CancelToken::create();
        std::optional<T> result;
        bool ended = false;
        std::vector<Wait *> waiters;

        void end(std::optional<T> value, bool resumeNow);
    };

    QCoro::Task<std::optional<T>> join(Operation start, CancelToken token);
    static QCoro::Task<> drive(std::shared_ptr<Flight> flight, Operation start);

    std::shared_ptr<Flight> m_current;
};

// One caller's wait; lives in the caller's coroutine frame and is listed in the flight while it
// waits.
template<typename T>
class SingleFlight<T>::Wait
{
public:
    Wait(std::shared_ptr<Flight> flight, CancelToken token)
        : m_flight(std::move(flight))
        , m_token(std::move(token))
    {
    }

    bool await_ready() const noexcept { return m_flight->ended || m_token.isCancelled(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        m_flight->waiters.push_back(this);
        m_registration = m_token.onCancelled([this] { stopWaiting(); });
    }

    std::optional<T> await_resume()
    {
        if (m_suspended)
            return std::move(m_value);
        // Never suspended: the flight had already ended, or the caller was already cancelled.
        return m_flight->ended ? m_flight->result : std::nullopt;
    }

    // Hands over the value and returns the handle to resume; the flight has already unlisted it.
    std::coroutine_handle<> deliver(const std::optional<T> &value)
    {
        m_registration.reset();
        m_value = value;
        m_suspended = true;
        return m_handle;
    }

private:
    void stopWaiting()
    {
        auto &waiters = m_flight->waiters;
        waiters.erase(std::remove(waiters.begin(), waiters.end(), this), waiters.end());
        m_suspended = true;
        detail::resumeOnNextTurn(m_handle);
    }

    std::shared_ptr<Flight> m_flight;
    CancelToken m_token;
    CancelToken::Registration m_registration;
    std::coroutine_handle<> m_handle;
    std::optional<T> m_value;
    bool m_suspended = false;
};

template<typename T>
void SingleFlight<T>::Flight::end(std::optional<T> value, bool resumeNow)
{
    if (ended)
        return;
    ended = true;
    result = std::move(value);
    // Every waiter is unlisted and disarmed before any resumes, so that a resumed caller that
    // cancels another waiter's token cannot resume that waiter a second time.
    std::vector<std::coroutine_handle<>> handles;
    for (Wait *wait : std::exchange(waiters, {}))
        handles.push_back(wait->deliver(result));
    for (std::coroutine_handle<> handle : handles) {
        if (resumeNow)
            handle.resume();
        else
            detail::resumeOnNextTurn(handle);
    }
}

template<typename T>
template<typename F>
QCoro::Task<std::optional<T>> SingleFlight<T>::run(F &&start, CancelToken token)
{
    static_assert(detail::safeToPassInCoAwait<F>,
                  "GCC 12 destroys a lambda temporary in a co_await expression twice: "
                  "write the operation's lambda in its own statement and pass it by name");
    return join(Operation(start), std::move(token));
}

template<typename T>
QCoro::Task<std::optional<T>> SingleFlight<T>::join(Operation start, CancelToken token)
{
    if (token.isCancelled())
        co_return std::nullopt;
    if (!m_current || m_current->ended) {
        m_current = std::make_shared<Flight>();
        drive(m_current, std::move(start));
    }
    // `this` is not used after the suspension below: the owner may be gone by then.
    std::shared_ptr<Flight> flight = m_current;
    co_return co_await Wait(std::move(flight), std::move(token));
}

template<typename T>
void SingleFlight<T>::abandon()
{
    if (!m_current)
        return;
    std::shared_ptr<Flight> flight = std::exchange(m_current, nullptr);
    if (flight->ended)
        return;
    flight->end(std::nullopt, false);
    flight->token.cancel();
}

template<typename T>
QCoro::Task<> SingleFlight<T>::drive(std::shared_ptr<Flight> flight, Operation start)
{
    std::optional<T> value;
    try {
        value = co_await start(flight->token);
    } catch (const std::exception &error) {
        qCritical("A single-flight operation threw: %s", error.what());
    } catch (...) {
        qCritical("A single-flight operation threw an unknown exception");
    }
    flight->end(std::move(value), true);
}

} // namespace lumerant
