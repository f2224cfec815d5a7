/*
 * Caches, for each list of candidate preview files, the index of the first one that exists, and
 * finds it off the GUI thread. preview() answers from the cache and asks for a check when the
 * entry was not checked in the current round. Every check asked for before the event loop runs
 * startChecks is gathered into one background task. apply writes the answers back and emits
 * changed for the groups whose answer moved. recheck starts a new round and drops entries that
 * went unread.
 */
#include "views/queue/QueuePreviewFiles.h"

#include <utility>

#include "base/Background.h"

namespace lumerant {

QueuePreviewFiles::QueuePreviewFiles(QueueFileCheck exists, QObject *parent)
    : QObject(parent)
    , m_exists(std::move(exists))
{
}

QUrl QueuePreviewFiles::preview(const SourceTaskGroup &group)
{
    const QStringList candidates = queuePreviewCandidates(group);
    if (candidates.isEmpty())
        return {};
    // operator[] creates a new entry with found 0, so a first read shows the first candidate
    // before any check.
    Entry &entry = m_entries[candidates];
    entry.readIn = m_round;
    entry.readers.insert(group.sourcePath);
    if (entry.checkedIn != m_round)
        queueCheck(candidates, entry);
    // found -1 means no candidate exists, which gives an empty URL.
    return entry.found < 0 ? QUrl() : QUrl::fromLocalFile(candidates.at(entry.found));
}

void QueuePreviewFiles::recheck()
{
    // What was not read since the last look will not be read again soon: a scroll reads only the
    // rows it passes.
    m_entries.removeIf([this](QHash<QStringList, Entry>::iterator item) {
        // Entries with a check in flight are kept so that apply still finds them.
        return item->readIn < m_round && !item->checking;
    });
    ++m_round;
}

void QueuePreviewFiles::queueCheck(const QStringList &candidates, Entry &entry)
{
    if (entry.checking)
        return;
    entry.checking = true;
    m_waiting.append(candidates);
    // exchange returns the old flag, so only the first request in a turn posts startChecks; later
    // requests just add to m_waiting.
    if (std::exchange(m_checksQueued, true))
        return;
    QMetaObject::invokeMethod(this, &QueuePreviewFiles::startChecks, Qt::QueuedConnection);
}

void QueuePreviewFiles::startChecks()
{
    m_checksQueued = false;
    // m_waiting is taken and emptied so that new requests gather for the next batch; the round
    // passed in is the one current at the start.
    QCoro::connect(check(this, m_exists, std::exchange(m_waiting, {}), m_round), this, [] {});
}

// Through the QPointer, apply is skipped when the object was destroyed during the background work.
QCoro::Task<> QueuePreviewFiles::check(QPointer<QueuePreviewFiles> self, QueueFileCheck exists, QList<QStringList> lists,
                                       quint64 round)
{
    // Runs on a pool thread with copies of the check and the lists. Example: for candidates [a, b,
    // c] where only c exists, the answer is 2; where none exists, it is -1.
    const auto look = [exists, lists] {
        QList<qsizetype> found;
        found.reserve(lists.size());
        for (const QStringList &candidates : lists) {
            qsizetype index = 0;
            while (index < candidates.size() && !exists(candidates.at(index)))
                ++index;
            found.append(index < candidates.size() ? index : -1);
        }
        return found;
    };
    const QList<qsizetype> found = co_await runInBackground(look, BackgroundPriority::UserInitiated);
    if (self)
        self->apply(lists, found, round);
}

void QueuePreviewFiles::apply(const QList<QStringList> &lists, const QList<qsizetype> &found, quint64 round)
{
    QSet<QString> moved;
    for (qsizetype i = 0; i < lists.size(); ++i) {
        const auto entry = m_entries.find(lists.at(i));
        if (entry == m_entries.end())
            continue;
        entry->checking = false;
        entry->checkedIn = round;
        // Only a changed answer notifies, and it notifies every group that read the old one.
        if (entry->found != found.at(i)) {
            entry->found = found.at(i);
            moved.unite(entry->readers);
        }
        // With no recheck during the check, the answer is current and its readers are reset;
        // otherwise the readers are kept so that a later changed answer still reaches them.
        if (round == m_round)
            entry->readers.clear();
        else if (entry->readIn == m_round) // read again after a recheck while this check ran
            queueCheck(entry.key(), *entry);
    }
    if (!moved.isEmpty())
        Q_EMIT changed(moved);
}

} // namespace lumerant
