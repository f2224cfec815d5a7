#include "library/PersistenceWriteQueue.h"

#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <QCoroFuture>

#include "base/Background.h"

namespace lumerant {

namespace {

struct PendingWrite
{
    quint64 revision = 0;
    PersistenceWriteQueue::Operation operation;
    QPromise<PersistenceWriteResult> promise;
};

struct NameQueue
{
    std::optional<quint64> latestRevision;
    // Accepted requests whose turn has not come yet, in the order accepted.
    std::deque<PendingWrite> pending;
    // A drain of this name is scheduled or running; it empties `pending` one request at a time.
    bool draining = false;
};

void answer(PendingWrite &write, const PersistenceWriteResult &result)
{
    write.promise.addResult(result);
    write.promise.finish();
}

PersistenceWriteResult outcome(const Result<void, PersistenceError> &result)
{
    if (result)
        return PersistenceWriteResult::written();
    return PersistenceWriteResult::failed(result.error().localizedDescription());
}

QCoro::Task<PersistenceWriteResult> awaitResult(QFuture<PersistenceWriteResult> future)
{
    co_return co_await future;
}

QCoro::Task<PersistenceWriteResult> readyResult(PersistenceWriteResult result)
{
    co_return result;
}

} // namespace

struct PersistenceWriteQueue::State
{
    explicit State(Persistence p) : persistence(std::move(p)) {}

    Persistence persistence;
    // Entries are never removed, so references to them stay valid while a drain waits.
    std::map<QString, NameQueue> names;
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
    // The state takes no locks; requests from another thread would race with the drains.
    Q_ASSERT(QThread::currentThread() == thread());
    NameQueue &queue = m_state->names[name];
    if (queue.latestRevision && revision < *queue.latestRevision)
        return readyResult(PersistenceWriteResult::superseded());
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

    PendingWrite write{revision, std::move(operation), {}};
    write.promise.start();
    QFuture<PersistenceWriteResult> future = write.promise.future();
    queue.pending.push_back(std::move(write));

    if (!queue.draining) {
        queue.draining = true;
        // The first request of a burst waits for the next turn of the event loop, so that a burst
        // made in one go is written once, in its newest state.
        QTimer::singleShot(0, [state = m_state, name] { drain(state, name); });
    }
    return awaitResult(std::move(future));
}

} // namespace lumerant
