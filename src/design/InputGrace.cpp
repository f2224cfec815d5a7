/*
 * Keeps takesInput in step with presented and unasked. Each setter goes through change, which
 * emits takesInputChanged only when that value flips, and through restart. restart cancels any
 * pending wait and, for a presented unasked dialog, starts endAfter on the engine's clock.
 */
#include "design/InputGrace.h"

#include <QQmlEngine>

#include "base/Clock.h"
#include "design/ClockStore.h"
#include "design/QmlStores.h"

namespace lumerant {

InputGrace::~InputGrace() { m_wait.cancel(); }

void InputGrace::setPresented(bool presented)
{
    if (presented == m_presented)
        return;
    change([&] {
        m_presented = presented;
        restart();
    });
    Q_EMIT presentedChanged();
}

void InputGrace::setUnasked(bool unasked)
{
    if (unasked == m_unasked)
        return;
    change([&] {
        m_unasked = unasked;
        restart();
    });
    Q_EMIT unaskedChanged();
}

template<typename Change>
void InputGrace::change(Change &&apply)
{
    const bool took = takesInput();
    apply();
    if (takesInput() != took)
        Q_EMIT takesInputChanged();
}

void InputGrace::restart()
{
    m_wait.cancel();
    m_over = false;
    // Held only when both are true. For example, presented and unasked gives takesInput false
    // until m_over.
    const bool held = m_presented && m_unasked;
    m_wait = held ? CancelToken::create() : CancelToken();
    if (held)
        endAfter(this, clock(), m_wait);
}

QCoro::Task<> InputGrace::endAfter(QPointer<InputGrace> grace, Clock &clock, CancelToken wait)
{
    // m_over is set only when the sleep reports its full duration and the object still exists.
    const bool elapsed = co_await clock.sleep(duration, wait);
    if (grace && elapsed)
        grace->change([&grace] { grace->m_over = true; });
}

Clock &InputGrace::clock() const
{
    const auto *store = qobject_cast<ClockStore *>(QmlStores::store(qmlEngine(this), QStringLiteral("Clock")));
    return store ? store->clock() : Clock::system();
}

} // namespace lumerant
