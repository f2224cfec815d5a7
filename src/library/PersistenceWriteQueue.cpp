#include "library/PersistenceWriteQueue.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <QCoroFuture>

#include "base/Background.h"

namespace lumerant {

namespace {

using Promise = std::shared_ptr<QPromise<PersistenceWriteResult>>;

struct PendingWrite
{
    quint64 revision = 0;
    PersistenceWriteQueue::Operation operation;
    Promise promise;
};

struct NameQueue
{
    std::optional<quint64> latestRevision;
    // Accepted requests whose turn has not come yet, in the order accepted.
    std::deque<PendingWrite> pending;
    // A drain of this name is scheduled or running; it empties `pending` one request at a time.
    bool draining = false;
};

void answer(QPromise<PersistenceWriteResult> &promise, const PersistenceWriteResult &result)
{
    promise.addResult(result);
    promise.finish();
}

void answer(PendingWrite &write, const PersistenceWriteResult &result)
{
    answer(*write.promise, result);
}

PersistenceWriteResult outcome(const Result<void, PersistenceError> &result)
{
    if (result)
        return PersistenceWriteResult::written();
    return PersistenceWriteResult::failed(result.error().localizedDescription());
}

QCoro::Task<PersistenceWriteResult> awaitResult(QFuture<PersistenceWriteResult> future)
{
    co_await QFuture<void>(future);
    // A request handed to an owner thread that ended before taking it was never answered.
    if (future.resultCount() == 0)
        co_return PersistenceWriteResult::failed(QStringLiteral("The write was not performed."));
    co_return future.result();
}

} // namespace

struct PersistenceWriteQueue::State
{
    explicit State(Persistence p)
        : persistence(std::move(p)), ownerThread(QThread::currentThread()),
          ownerDispatcher(QAbstractEventDispatcher::instance())
    {
    }

    Persistence persistence;
    // The thread the queue was made on: the only one that touches `names`. Requests from other
    // threads are handed over through its event dispatcher, which, unlike the queue object, lives
    // as long as the thread, so a request is taken even after the queue object is gone.
    QThread *ownerThread;
    QPointer<QAbstractEventDispatcher> ownerDispatcher;
    // Entries are never removed, so references to them stay valid while a drain waits.
    std::map<QString, NameQueue> names;

    ~State()
    {
        // At the application's end Qt destroys the events nobody delivered (a drain's start among
        // them) while it holds its event queue's lock; answering a promise then posts to its
        // awaiting watcher and would wait on that lock forever. Nobody can take an answer any
        // more, so the unanswered promises are let go without being destroyed.
        if (!QCoreApplication::closingDown())
            return;
        for (auto &[name, queue] : names) {
            for (PendingWrite &write : queue.pending)
                new Promise(std::move(write.promise));
        }
    }
};

// Runs the name's accepted requests one after another; each starts when the previous one has
// finished, so no thread ever waits for another write. Holds the state, so accepted writes still
// run after the queue object is gone.
QCoro::Task<> PersistenceWriteQueue::drain(std::shared_ptr<State> state, QString name)
{
    NameQueue &queue = state->names[name];
    while (!queue.pending.empty()) {
        PendingWrite write = std::move(queue.pending.front());
        queue.pending.pop_front();
        if (write.revision != queue.latestRevision) {
            answer(write, PersistenceWriteResult::superseded());
            continue;
        }
        auto work = [persistence = state->persistence, operation = std::move(write.operation)] {
            return outcome(operation(persistence));
        };
        const PersistenceWriteResult result = co_await runInBackground(work);
        answer(write, result);
    }
    queue.draining = false;
}

PersistenceWriteQueue::PersistenceWriteQueue(Persistence persistence, QObject *parent)
    : QObject(parent), m_state(std::make_shared<State>(std::move(persistence)))
{
}

PersistenceWriteQueue::~PersistenceWriteQueue() = default;

const Persistence &PersistenceWriteQueue::persistence() const
{
    return m_state->persistence;
}

QCoro::Task<PersistenceWriteResult> PersistenceWriteQueue::enqueueClear(const QString &name, quint64 revision)
{
    Operation clear = [name](const Persistence &persistence) { return persistence.clearThrowing(name); };
    return schedule(name, revision, std::move(clear));
}

QCoro::Task<PersistenceWriteResult> PersistenceWriteQueue::schedule(const QString &name, quint64 revision,
                                                                    Operation operation)
{
    auto promise = std::make_shared<QPromise<PersistenceWriteResult>>();
    promise->start();
    QFuture<PersistenceWriteResult> future = promise->future();
    if (QThread::currentThread() == m_state->ownerThread) {
        accept(m_state, name, revision, std::move(operation), std::move(promise));
    } else if (m_state->ownerDispatcher) {
        // The state takes no locks, so a request from another thread is accepted on the owner's.
        auto handOver = [state = m_state, name, revision, operation = std::move(operation), promise]() mutable {
            accept(state, name, revision, std::move(operation), std::move(promise));
        };
        QMetaObject::invokeMethod(m_state->ownerDispatcher.data(), std::move(handOver), Qt::QueuedConnection);
    }
    return awaitResult(std::move(future));
}

void PersistenceWriteQueue::accept(const std::shared_ptr<State> &state, const QString &name, quint64 revision,
                                   Operation operation, std::shared_ptr<QPromise<PersistenceWriteResult>> promise)
{
    NameQueue &queue = state->names[name];
    if (queue.latestRevision && revision < *queue.latestRevision) {
        answer(*promise, PersistenceWriteResult::superseded());
        return;
    }
    queue.latestRevision = revision;

    // Pending requests of an older revision would be skipped when their turn came; answering them
    // now releases their values instead of holding every state of a burst until then.
    for (auto it = queue.pending.begin(); it != queue.pending.end();) {
        if (it->revision < revision) {
            answer(*it, PersistenceWriteResult::superseded());
            it = queue.pending.erase(it);
        } else {
            ++it;
        }
    }

    queue.pending.push_back(PendingWrite{revision, std::move(operation), std::move(promise)});

    if (!queue.draining) {
        queue.draining = true;
        // The first request of a burst waits for the next turn of the event loop, so that a burst
        // made in one go is written once, in its newest state.
        QTimer::singleShot(0, [state, name] { drain(state, name); });
    }
}

} // namespace lumerant
