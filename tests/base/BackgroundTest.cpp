#include <gtest/gtest.h>

#include <atomic>

#include <QCoreApplication>
#include <QThread>

#include "base/Background.h"

using namespace lumerant;

namespace {

struct Observed
{
    QThread *workThread = nullptr;
    QThread::Priority workPriority = QThread::InheritPriority;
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
    };
    const auto look = [] { return Work{QThread::currentThread(), QThread::currentThread()->priority()}; };
    const Work work = co_await runInBackground(look, priority);
    observed.workThread = work.thread;
    observed.workPriority = work.priority;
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
    };
    const Row rows[] = {
        {BackgroundPriority::Utility, QThread::LowPriority},
        {BackgroundPriority::UserInitiated, QThread::NormalPriority},
        {BackgroundPriority::ImageDecoding, QThread::LowPriority},
    };
    QThread *const gui = QThread::currentThread();
    for (const Row &row : rows) {
        const Observed observed = QCoro::waitFor(observe(row.priority));
        EXPECT_NE(observed.workThread, nullptr);
        EXPECT_NE(observed.workThread, gui);
        EXPECT_EQ(observed.workPriority, row.threadPriority);
        EXPECT_EQ(observed.resumeThread, gui);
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
