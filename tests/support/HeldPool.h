#pragma once

#include <future>

#include <QThreadPool>

#include "base/Background.h"

namespace lumerant::test {

// Holds every thread of a background pool until the returned promise is set: the pool is as busy
// as it can be, with whatever work someone gave it.
inline std::promise<void> holdPool(BackgroundPriority priority)
{
    QThreadPool &pool = backgroundPool(priority);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < pool.maxThreadCount(); ++i)
        pool.start([released] { released.wait(); });
    return release;
}

} // namespace lumerant::test
