#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QObject>
#include <QPromise>
#include <QString>

#include <QCoroTask>

#include "base/Json.h"
#include "base/Result.h"
#include "library/Persistence.h"
#include "library/PersistenceWriteResult.h"

namespace lumerant {

// Puts one owner's document writes in order, name by name, and drops writes that a newer revision
// has already replaced. Per name, operations run one at a time in the order the queue accepted
// them; when a request's turn comes and a newer revision of its name has been accepted meanwhile,
// it is answered `superseded` without running. A request older than the newest accepted one is
// answered `superseded` at once. Different names are independent.
//
// Requests return at once; the file work runs on a low-priority background thread. A write waits
// for its predecessor by being started when that one finishes, never by blocking a thread. Values
// are encoded only if and when their write runs, and a newer revision releases the older pending
// values right away, so a burst of edits costs the newest write plus at most the one under way.
//
// Requests may come from any thread; they are accepted in order on the thread the queue was made
// on (the GUI thread), whose event loop starts the writes, and a request's task answers on the
// thread that awaits it. Writes already accepted still run and answer after the queue object is
// gone, but only while that loop runs: a write requested at quit must be awaited (QCoro::waitFor)
// before the loop ends.
class PersistenceWriteQueue : public QObject
{
    Q_OBJECT

public:
    // Runs on a background thread with the queue's Persistence.
    using Operation = std::function<Result<void, PersistenceError>(const Persistence &)>;

    explicit PersistenceWriteQueue(Persistence persistence, QObject *parent = nullptr);
    ~PersistenceWriteQueue() override;
    PersistenceWriteQueue(const PersistenceWriteQueue &) = delete;
    PersistenceWriteQueue &operator=(const PersistenceWriteQueue &) = delete;

    const Persistence &persistence() const;

    // Writes the value's JSON under `name` (a routine write).
    template <typename T>
    QCoro::Task<PersistenceWriteResult> enqueue(T value, const QString &name, quint64 revision)
    {
        Operation write = [value = std::move(value), name](const Persistence &persistence) {
            return persistence.writeEncodedData(encodeJson(value), name);
        };
        return schedule(name, revision, std::move(write));
    }

    // Removes the document and its twin; ordered with the name's writes like any write.
    QCoro::Task<PersistenceWriteResult> enqueueClear(const QString &name, quint64 revision);

private:
    struct State;

    QCoro::Task<PersistenceWriteResult> schedule(const QString &name, quint64 revision, Operation operation);
    static void accept(const std::shared_ptr<State> &state, const QString &name, quint64 revision,
                       Operation operation, std::shared_ptr<QPromise<PersistenceWriteResult>> promise);
    static QCoro::Task<> drain(std::shared_ptr<State> state, QString name);

    std::shared_ptr<State> m_state;
};

} // namespace lumerant
