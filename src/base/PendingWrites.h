#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include <QObject>

#include <QCoroTask>

#include "base/CancelToken.h"
#include "base/Clock.h"

namespace lumerant {

// Work that must land before the process ends. Whoever starts a write that a quit must not drop
// (a workflow draft written at quit, a batch snapshot, a library change) hands its task here; the
// quit path awaits them all, with a time limit, before the event loop ends. Queued writes need the
// event loop to run, so once it has ended they would be lost.
//
//     pendingWrites.track(writeDraftNow());
//
// Work that is no single task (an image request on the wire, until its answer is committed) is
// pending while a hold lives:
//
//     claim.onTheWire = answersInFlight.hold();
//
// GUI thread only.
class PendingWrites final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Keeps the task running to its end; its result is dropped.
    template <typename T>
    void track(QCoro::Task<T> task)
    {
        ++m_count;
        Q_EMIT countChanged();
        if constexpr (std::is_void_v<T>)
            QCoro::connect(std::move(task), this, [this] { finished(); });
        else
            QCoro::connect(std::move(task), this, [this](auto &&) { finished(); });
    }

    // Pending until the last copy of the returned handle is gone (or this object is).
    using Hold = std::shared_ptr<void>;
    [[nodiscard]] Hold hold();

    qsizetype count() const { return m_count; }

    // True once nothing is pending (at once when nothing is); false when `limit` passed or `stop`
    // was cancelled first.
    QCoro::Task<bool> waitUntilIdle(Clock &clock, Clock::Duration limit, CancelToken stop = {});

Q_SIGNALS:
    void countChanged();
    void idle();

private:
    void finished();

    qsizetype m_count = 0;
};

} // namespace lumerant
