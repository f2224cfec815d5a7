#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include "views/queue/QueueProjection.h"

namespace lumerant {

// The preview images of a queue list's rows, their files looked at off the GUI thread: a scroll
// through thousands of cards must not wait on the disk. A group asked for the first time shows
// its first candidate at once (a thumbnail of a missing file fails on its own) and is corrected
// when its check ends; a group checked before shows the answer of that check. The checks asked
// for in one turn of the event loop run together on one pool thread.
class QueuePreviewFiles : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueuePreviewFiles)

public:
    // `exists` runs on a pool thread: it must be safe to call from any thread.
    explicit QueuePreviewFiles(QueueFileCheck exists, QObject *parent = nullptr);

    // The group's preview as last known; asks for a check when its files were not looked at since
    // they may have changed.
    QUrl preview(const SourceTaskGroup &group);
    // Files may have changed behind the app's back: each answer is checked again when next read.
    void recheck();

Q_SIGNALS:
    // Checks ended with other previews than were read for these groups (standardised source paths).
    void changed(const QSet<QString> &sourcePaths);

private:
    struct Entry
    {
        // The first existing candidate's index; -1 when none exists.
        qsizetype found = 0;
        // The rounds (raised by recheck) of the last check and of the last read.
        quint64 checkedIn = 0;
        quint64 readIn = 0;
        bool checking = false;
        // The groups that read the answer since the last check ended.
        QSet<QString> readers;
    };

    void queueCheck(const QStringList &candidates, Entry &entry);
    void startChecks();
    void apply(const QList<QStringList> &lists, const QList<qsizetype> &found, quint64 round);
    static QCoro::Task<> check(QPointer<QueuePreviewFiles> self, QueueFileCheck exists, QList<QStringList> lists,
                               quint64 round);

    QueueFileCheck m_exists;
    QHash<QStringList, Entry> m_entries;
    QList<QStringList> m_waiting;
    bool m_checksQueued = false;
    quint64 m_round = 1;
};

} // namespace lumerant
