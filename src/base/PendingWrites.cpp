#include "base/PendingWrites.h"

#include "base/CancelToken.h"

namespace lumerant {

QCoro::Task<bool> PendingWrites::waitUntilIdle(Clock &clock, Clock::Duration limit)
{
    if (m_count == 0)
        co_return true;
    const CancelToken token = CancelToken::create();
    const QMetaObject::Connection connection = connect(this, &PendingWrites::idle, this, [token] { token.cancel(); });
    co_await clock.sleep(limit, token);
    disconnect(connection);
    co_return m_count == 0;
}

void PendingWrites::finished()
{
    if (--m_count == 0)
        Q_EMIT idle();
}

} // namespace lumerant
