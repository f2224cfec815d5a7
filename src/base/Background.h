#pragma once

#include <type_traits>
#include <utility>

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "base/CoroutineSupport.h"

namespace lumerant {

// Blocking work (file reads and writes, folder scans, image decoding, hashing, keychain calls) runs
// on a thread pool and is awaited, so the GUI thread never blocks:
//
//     const auto read = [path] { return readAll(path); };            // a statement of its own
//     const std::optional<QByteArray> bytes = co_await runInBackground(read);
//     if (!self || runID != self->m_runID) co_return;                 // staleness check after the wait
//
// Rules and guarantees:
// - `fn` is copied and the copy runs once, on a pool thread; the awaiting coroutine resumes on the
//   thread that awaited (the GUI thread) through its event loop, never on the pool thread.
// - `fn` captures by value and touches no GUI-thread object: it gets copies and returns a plain
//   value. Failures are returned as values (an optional or a result type with an error code).
//   Exceptions are not used in this code base: one escaping `fn` ends the program (std::terminate)
//   instead of being lost in a task nobody reads.
// - The work is detached: dropping the task or cancelling the awaiting coroutine does not stop it;
//   it runs to its end and its result is discarded. Work that should stop early polls a
//   CancelToken's isCancelled(), which is safe from the pool thread.
// - BackgroundPriority::Utility (the default) runs on a pool of QThread::LowPriority threads,
//   UserInitiated (for work the user is waiting on, such as restoring the session) on a pool of
//   normal-priority threads. Each pool has as many threads as the machine has cores and lives
//   until the program ends. (On Linux's default scheduler the two priorities weigh the same; the
//   pools still keep user-initiated work from queueing behind a long scan.)
// - ImageDecoding is for decoding pictures someone waits for or has paid for: a received answer's
//   conversion, the consistency check, a preview the user opened, the account picture. Thumbnail
//   is for the thumbnails of lists, galleries and the history, which come by the hundred as the
//   user scrolls. Each has a pool of its own, half as many threads as the machine has cores (at
//   least two), so paid work never queues behind thumbnails, and neither queues behind nor keeps
//   a thread from saves, staging or commits (a decode may wait for the large-decode permit of
//   model/LargeDecodePermit while holding its thread; the decodes of this pool take it ahead of
//   thumbnails, and never wait for a thumbnail's decode). Thumbnail threads also yield the CPU:
//   QThread::LowPriority, and on Linux, where that does nothing under the default scheduler, a
//   nice value of 10 per thread (about a tenth of the weight of a normal thread when both want a
//   core). Decoding threads yield a little (see PaidAnswers below).
//   Thumbnails run first come, first served: a
//   thumbnail whose item is gone is dropped when its turn comes (its CancelToken), so the queue
//   holds only pictures still on screen, in the order they appeared.
// - PaidAnswers takes an answer's bytes from the body the backend sent to the disk (the image out
//   of the answer, then staged with its record): work the user has paid for and would lose at a
//   kill, which no decode, scan, save or commit may hold up. Nothing else runs there. It has as
//   many threads as answers can arrive at once (the admission gate's highest limit), at normal
//   priority, while the decoding pool's threads yield to it a little (a nice value of 5 on Linux):
//   two large conversions on a two-core machine then leave it a core of its own.
//
// GCC 12 destroys a lambda written inside a co_await expression twice (a double release of every
// captured QPointer, shared pointer or string). Passing a lambda with such captures as a temporary
// is therefore refused at compile time: write the lambda in a statement of its own and pass it by
// name, as above.
enum class BackgroundPriority { Utility, UserInitiated, ImageDecoding, Thumbnail, PaidAnswers };

QThreadPool &backgroundPool(BackgroundPriority priority);

namespace detail {

// Called by every task as it starts on its pool thread: gives a thread its pool's scheduling
// weight the first time it runs a task (a pool replaces threads that sat idle).
void enterPool(BackgroundPriority priority);

// Awaits a future's end and resumes the awaiting coroutine from its thread's event loop, also when
// the future has finished before the wait begins (QCoro's own awaiter then carries on at once,
// inside the call that started the work). The watcher lives in the awaiting thread and posts its
// finished event there in either case.
template<typename T>
class FutureEnd
{
public:
    explicit FutureEnd(QFuture<T> future) : m_future(std::move(future)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting)
    {
        auto *watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, awaiting] {
            watcher->deleteLater();
            awaiting.resume();
        });
        watcher->setFuture(m_future);
    }
    T await_resume()
    {
        if constexpr (!std::is_void_v<T>)
            return m_future.result();
    }

private:
    QFuture<T> m_future;
};

template<typename F>
QCoro::Task<std::invoke_result_t<F &>> runOnPool(F fn, BackgroundPriority priority)
{
    using Result = std::invoke_result_t<F &>;
    static_assert(!std::is_reference_v<Result>, "background work returns values, not references");
    auto work = [fn = std::move(fn), priority]() mutable noexcept -> Result {
        enterPool(priority);
        return fn();
    };
    co_return co_await FutureEnd<Result>(QtConcurrent::run(&backgroundPool(priority), std::move(work)));
}

} // namespace detail

template<typename F>
auto runInBackground(F &&fn, BackgroundPriority priority = BackgroundPriority::Utility)
{
    static_assert(detail::safeToPassInCoAwait<F>,
                  "GCC 12 destroys a lambda temporary in a co_await expression twice: "
                  "write the lambda in its own statement and pass it by name");
    return detail::runOnPool(std::decay_t<F>(fn), priority);
}

} // namespace lumerant
