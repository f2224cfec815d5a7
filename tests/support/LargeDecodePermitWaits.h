#pragma once

#include <QCoreApplication>

#include "model/LargeDecodePermit.h"

namespace lumerant::test {

// Returns once `count` decodes wait for the permit. They get there on pool threads, some only after
// the event loop has run (a download, a coroutine's next step), so it keeps turning meanwhile.
inline void untilWaitingForPermit(int count, const LargeDecodePermit &permit = LargeDecodePermit::process())
{
    while (permit.waiting() != count)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace lumerant::test
