#pragma once

#include <vector>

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

// Holds every place of the permit, as awaited decodes would: every large decode waits meanwhile.
inline std::vector<LargeDecodePermit::Lease> holdEveryPlace(LargeDecodePermit &permit = LargeDecodePermit::process())
{
    std::vector<LargeDecodePermit::Lease> leases;
    for (int i = 0; i < LargeDecodePermit::places; ++i)
        leases.push_back(permit.acquire(DecodePriority::awaited, {}));
    return leases;
}

} // namespace lumerant::test
