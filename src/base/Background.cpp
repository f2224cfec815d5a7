#include "base/Background.h"

#include <algorithm>

#include <QThread>

#ifdef Q_OS_LINUX
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>
#endif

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

// How much nicer a pool's threads are than the program: Linux's default scheduler ignores QThread's
// priorities, and a thread's own nice value is the way to let the work that matters more have the
// cores first. Thumbnails yield most; conversions yield a little to the staging of paid bytes.
int nicenessOf(BackgroundPriority priority)
{
    switch (priority) {
    case BackgroundPriority::Thumbnail:
        return 10;
    case BackgroundPriority::ImageDecoding:
        return 5;
    case BackgroundPriority::Utility:
    case BackgroundPriority::UserInitiated:
    case BackgroundPriority::PaidAnswers:
        break;
    }
    return 0;
}

// As many answers as the admission gate lets onto the wire at once.
constexpr int answersAtOnce = 3;

} // namespace

QThreadPool &backgroundPool(BackgroundPriority priority)
{
    // Created on first use and kept to the end of the program (like Qt's global pool): tasks may
    // still be running while static objects are destroyed, and a pool's destructor would wait.
    static const int cores = QThread::idealThreadCount();
    static const int half = std::max(2, cores / 2);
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
    case BackgroundPriority::Thumbnail: {
        static QThreadPool *const thumbnail = makePool(QThread::LowPriority, QStringLiteral("lumerant-thumbnails"), half);
        return *thumbnail;
    }
    case BackgroundPriority::PaidAnswers: {
        static QThreadPool *const paidAnswers =
            makePool(QThread::NormalPriority, QStringLiteral("lumerant-paid-answers"), answersAtOnce);
        return *paidAnswers;
    }
    case BackgroundPriority::ImageDecoding:
        break;
    }
    static QThreadPool *const imageDecoding =
        makePool(QThread::NormalPriority, QStringLiteral("lumerant-image-decoding"), half);
    return *imageDecoding;
}

namespace detail {

void enterPool(BackgroundPriority priority)
{
#ifdef Q_OS_LINUX
    thread_local bool entered = false;
    const int niceness = nicenessOf(priority);
    if (entered || niceness == 0)
        return;
    entered = true;
    // Only ever raised, which needs no privilege; the thread stays in this pool until it ends.
    const auto thread = id_t(::gettid());
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, thread, std::min(nice + niceness, 19));
#else
    Q_UNUSED(priority);
#endif
}

} // namespace detail

} // namespace lumerant
