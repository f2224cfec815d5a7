#include "base/Background.h"

#include <QThread>

namespace lumerant {

namespace {

QThreadPool *makePool(QThread::Priority priority)
{
    auto *pool = new QThreadPool;
    pool->setThreadPriority(priority);
    pool->setObjectName(priority == QThread::LowPriority ? QStringLiteral("lumerant-utility")
                                                          : QStringLiteral("lumerant-user-initiated"));
    return pool;
}

} // namespace

QThreadPool &backgroundPool(BackgroundPriority priority)
{
    // Created on first use and kept to the end of the program (like Qt's global pool): tasks may
    // still be running while static objects are destroyed, and a pool's destructor would wait.
    static QThreadPool *const utility = makePool(QThread::LowPriority);
    static QThreadPool *const userInitiated = makePool(QThread::NormalPriority);
    return priority == BackgroundPriority::Utility ? *utility : *userInitiated;
}

} // namespace lumerant
