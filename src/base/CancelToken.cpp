#include "base/CancelToken.h"

#include <utility>

namespace lumerant {

struct CancelToken::State
{
    // The cancelled flag, and the wake-up of waits on other threads.
    std::stop_source stop;
    std::map<quint64, std::function<void()>> callbacks;
    quint64 nextId = 1;
    // A child's link to its parent, so that a dropped child leaves no callback behind.
    Registration parentLink;
};

CancelToken::Registration::Registration(std::weak_ptr<State> state, quint64 id)
    : m_state(std::move(state))
    , m_id(id)
{
}

CancelToken::Registration::Registration(Registration &&other) noexcept
    : m_state(std::move(other.m_state))
    , m_id(std::exchange(other.m_id, 0))
{
}

CancelToken::Registration &CancelToken::Registration::operator=(Registration &&other) noexcept
{
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

CancelToken::Registration::~Registration()
{
    reset();
}

void CancelToken::Registration::reset()
{
    if (auto state = m_state.lock())
        state->callbacks.erase(m_id);
    m_state.reset();
    m_id = 0;
}

CancelToken::CancelToken(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

CancelToken CancelToken::create()
{
    return CancelToken(std::make_shared<State>());
}

CancelToken CancelToken::child() const
{
    CancelToken result = create();
    if (m_state) {
        std::weak_ptr<State> weakChild = result.m_state;
        result.m_state->parentLink = onCancelled([weakChild] {
            if (auto state = weakChild.lock())
                CancelToken(state).cancel();
        });
    }
    return result;
}

void CancelToken::cancel() const
{
    if (!m_state || !m_state->stop.request_stop())
        return;
    // A callback may drop the last other handle, or the object holding this one: keep the state.
    const std::shared_ptr<State> state = m_state;
    // Taken one at a time from the live map, so that a callback that unregisters another (by
    // resuming code that destroys its Registration) keeps that one from running.
    while (!state->callbacks.empty()) {
        auto node = state->callbacks.extract(state->callbacks.begin());
        node.mapped()();
    }
    state->parentLink.reset();
}

bool CancelToken::isCancelled() const
{
    return m_state && m_state->stop.stop_requested();
}

std::stop_token CancelToken::stopToken() const
{
    return m_state ? m_state->stop.get_token() : std::stop_token();
}

CancelToken::Registration CancelToken::onCancelled(std::function<void()> callback) const
{
    if (!m_state)
        return {};
    if (isCancelled()) {
        callback();
        return {};
    }
    const quint64 id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    return Registration(m_state, id);
}

} // namespace lumerant
