#include "design/InputGrace.h"

#include <QQmlEngine>

#include "base/Clock.h"
#include "design/ClockStore.h"
#include "design/QmlStores.h"

namespace lumerant {

InputGrace::~InputGrace() { m_wait.cancel(); }

void InputGrace::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    m_wait.cancel();
    m_wait = running ? CancelToken::create() : CancelToken();
    setOver(false);
    if (running)
        endAfter(this, clock(), m_wait);
    Q_EMIT runningChanged();
}

void InputGrace::setOver(bool over)
{
    if (over == m_over)
        return;
    m_over = over;
    Q_EMIT overChanged();
}

QCoro::Task<> InputGrace::endAfter(QPointer<InputGrace> grace, Clock &clock, CancelToken wait)
{
    const bool elapsed = co_await clock.sleep(duration, wait);
    if (grace && elapsed)
        grace->setOver(true);
}

Clock &InputGrace::clock() const
{
    const auto *store = qobject_cast<ClockStore *>(QmlStores::store(qmlEngine(this), QStringLiteral("Clock")));
    return store ? store->clock() : Clock::system();
}

} // namespace lumerant
