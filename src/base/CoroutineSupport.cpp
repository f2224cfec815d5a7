#include "base/CoroutineSupport.h"

#include <QTimer>

namespace lumerant::detail {

void resumeOnNextTurn(std::coroutine_handle<> handle)
{
    // Without a receiver, a zero single shot is posted to the calling thread's event loop.
    QTimer::singleShot(0, [handle] { handle.resume(); });
}

} // namespace lumerant::detail
