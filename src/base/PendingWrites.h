#pragma once

#include <type_traits>
#include <utility>

#include <QObject>

#include <QCoroTask>

#include "base/Clock.h"

namespace lumerant {

// Writes that must land before the process ends. Whoever starts a write that a quit must not drop
// (a workflow draft written at quit, a batch snapshot, a library change) hands its task here; the
// quit path awaits them all, with a time limit, before the event loop ends. Queued writes need the
// event loop to run, so once it has ended they would be lost.
//
//     pendingWrites.track(writeDraftNow());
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
        if constexpr (std::is_void_v<T>)
            QCoro::connect(std::move(task), this, [this] { finished(); });
        else
            QCoro::connect(std::move(task), this, [this](auto &&) { finished(); });
    }

    qsizetype count() const { return m_count; }

    // True once nothing is pending (at once when nothing is); false when `limit` passed first.
    QCoro::Task<bool> waitUntilIdle(Clock &clock, Clock::Duration limit);

Q_SIGNALS:
    void idle();

private:
    void finished();

    qsizetype m_count = 0;
};

} // namespace lumerant
