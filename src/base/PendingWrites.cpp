/*
 * Keeps a count of pending work, raised by hold() and track() and lowered in finished(), and emits
 * idle when it falls to zero so that waitUntilIdle() can end its sleep early.
 */
#include "base/PendingWrites.h"

#include <QPointer>

namespace lumerant {

PendingWrites::Hold PendingWrites::hold()
{
    ++m_count;
    Q_EMIT countChanged();
    QPointer<PendingWrites> self(this);
    // The QPointer lets a hold outlive this object: its release then finds the pointer null and
    // changes no count.
    return Hold(nullptr, [self](void *) {
        if (self)
            self->finished();
    });
}

QCoro::Task<bool> PendingWrites::waitUntilIdle(Clock &clock, Clock::Duration limit, CancelToken stop)
{
    if (m_count == 0)
        co_return true;
    const CancelToken token = stop.canBeCancelled() ? stop.child() : CancelToken::create();
    const QMetaObject::Connection connection = connect(this, &PendingWrites::idle, this, [token] { token.cancel(); });
    co_await clock.sleep(limit, token);
    disconnect(connection);
    co_return m_count == 0;
}

void PendingWrites::finished()
{
    --m_count;
    Q_EMIT countChanged();
    if (m_count == 0)
        Q_EMIT idle();
}

} // namespace lumerant
