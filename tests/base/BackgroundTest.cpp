#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QThread>

#include "base/Background.h"

using namespace lumerant;

namespace {

// The thread's own nice value on Linux, else 0.
int niceness()
{
#ifdef Q_OS_LINUX
    return ::getpriority(PRIO_PROCESS, id_t(::gettid()));
#else
    return 0;
#endif
}

struct Observed
{
    QThread *workThread = nullptr;
    QThread::Priority workPriority = QThread::InheritPriority;
    int workNiceness = 0;
    QThread *resumeThread = nullptr;
    int value = 0;
};

QCoro::Task<Observed> observe(BackgroundPriority priority)
{
    Observed observed;
    struct Work
    {
        QThread *thread;
        QThread::Priority priority;
        int niceness;
    };
    const auto look = [] { return Work{QThread::currentThread(), QThread::currentThread()->priority(), niceness()}; };
    const Work work = co_await runInBackground(look, priority);
    observed.workThread = work.thread;
    observed.workPriority = work.priority;
    observed.workNiceness = work.niceness;
    observed.resumeThread = QThread::currentThread();
    co_return observed;
}

// Whether a wait started by `start` resumed its coroutine from the thread's event loop: an event
// posted just before the start has run by then.
template<typename Start>
QCoro::Task<bool> resumedFromTheEventLoop(Start start)
{
    auto turned = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [turned] { *turned = true; }, Qt::QueuedConnection);
    co_await start();
    co_return *turned;
}

QCoro::Task<int> sumInBackground(int count)
{
    auto done = std::make_shared<std::atomic<int>>(0);
    const auto add = [done, count] {
        for (int i = 1; i <= count; ++i)
            done->fetch_add(i);
    };
    co_await runInBackground(add);
    co_return done->load();
}

} // namespace

TEST(Background, RunsOnAPoolThreadOfItsPriorityAndResumesOnTheGuiThread)
{
    struct Row
    {
        BackgroundPriority priority;
        QThread::Priority threadPriority;
        // Over the program's own, where threads have nice values of their own (Linux).
        int addedNiceness;
    };
    const Row rows[] = {
        {BackgroundPriority::Utility, QThread::LowPriority, 0},
        {BackgroundPriority::UserInitiated, QThread::NormalPriority, 0},
        {BackgroundPriority::PaidAnswers, QThread::NormalPriority, 0},
#ifdef Q_OS_LINUX
        {BackgroundPriority::ImageDecoding, QThread::NormalPriority, std::min(5, 19 - niceness())},
        {BackgroundPriority::Thumbnail, QThread::LowPriority, std::min(10, 19 - niceness())},
#else
        {BackgroundPriority::ImageDecoding, QThread::NormalPriority, 0},
        {BackgroundPriority::Thumbnail, QThread::LowPriority, 0},
#endif
    };
    QThread *const gui = QThread::currentThread();
    for (const Row &row : rows) {
        // Twice: a thread keeps its weight from one task to the next.
        for (int round = 0; round < 2; ++round) {
            const Observed observed = QCoro::waitFor(observe(row.priority));
            EXPECT_NE(observed.workThread, nullptr);
            EXPECT_NE(observed.workThread, gui);
            EXPECT_EQ(observed.workPriority, row.threadPriority);
            EXPECT_EQ(observed.workNiceness, niceness() + row.addedNiceness) << int(row.priority);
            EXPECT_EQ(observed.resumeThread, gui);
        }
    }
}

TEST(Background, VoidWorkCompletesBeforeTheAwaitReturns)
{
    EXPECT_EQ(QCoro::waitFor(sumInBackground(100)), 5050);
}

// Work that has already finished when the caller starts to wait still resumes it through the event
// loop, never from inside the call: callers rely on a turn of the loop after starting the work.
TEST(Background, FinishedWorkStillResumesThroughTheEventLoop)
{
    const auto finished = [] { return detail::FutureEnd<int>(QtFuture::makeReadyFuture(7)); };
    EXPECT_TRUE(QCoro::waitFor(resumedFromTheEventLoop(finished)));
    const auto quickWork = [] {
        const auto nothing = [] { return 0; };
        return runInBackground(nothing);
    };
    for (int round = 0; round < 200; ++round)
        ASSERT_TRUE(QCoro::waitFor(resumedFromTheEventLoop(quickWork))) << "round " << round;
}
