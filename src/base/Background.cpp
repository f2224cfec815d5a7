#include "base/Background.h"

#include <algorithm>

#include <QThread>

namespace lumerant {

namespace {

QThreadPool *makePool(QThread::Priority priority, const QString &name, int threads)
{
    auto *pool = new QThreadPool;
    pool->setThreadPriority(priority);
    pool->setObjectName(name);
    pool->setMaxThreadCount(threads);
    return pool;
}

} // namespace

QThreadPool &backgroundPool(BackgroundPriority priority)
{
    // Created on first use and kept to the end of the program (like Qt's global pool): tasks may
    // still be running while static objects are destroyed, and a pool's destructor would wait.
    static const int cores = QThread::idealThreadCount();
    switch (priority) {
    case BackgroundPriority::Utility: {
        static QThreadPool *const utility = makePool(QThread::LowPriority, QStringLiteral("lumerant-utility"), cores);
        return *utility;
    }
    case BackgroundPriority::UserInitiated: {
        static QThreadPool *const userInitiated =
            makePool(QThread::NormalPriority, QStringLiteral("lumerant-user-initiated"), cores);
        return *userInitiated;
    }
    case BackgroundPriority::ImageDecoding:
        break;
    }
    static QThreadPool *const imageDecoding =
        makePool(QThread::LowPriority, QStringLiteral("lumerant-image-decoding"), std::max(2, cores / 2));
    return *imageDecoding;
}

} // namespace lumerant
