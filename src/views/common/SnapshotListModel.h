#pragma once

#include <algorithm>
#include <vector>

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QUuid>

namespace lumerant {

// A list model that shows some rows of a snapshot list (a store's whole list) and follows a new
// choice of rows with row insertions, removals and data changes, never a reset, so a view keeps
// its delegates and scroll position: a day loaded at the end of the list arrives as inserted rows.
//
// Rows of an unchanged snapshot are matched by their position in it, with plain arrays, so a
// change over tens of thousands of rows costs a pass over integers. After a new snapshot, the
// shown rows are matched by `id` first (the n-th shown row with an id stands for the n-th in the
// new snapshot), and rows whose content changed report it.
template <typename Row>
class SnapshotListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_positions.size()); }
    const Row &rowAt(int row) const
    {
        // Rows on their way out while a new snapshot is being matched have no position.
        static const Row none{};
        const qsizetype position = m_positions[row];
        return position >= 0 ? m_snapshot[position] : none;
    }
    QList<Row> rows() const
    {
        QList<Row> shown;
        for (const qsizetype position : m_positions)
            shown.append(m_snapshot[position]);
        return shown;
    }

    // `positions` are the rows to show, in order, as positions in `snapshot`. `revision` names the
    // snapshot: the same revision promises the same list.
    void show(const QList<Row> &snapshot, quint64 revision, const QList<qsizetype> &positions)
    {
        const bool sameSnapshot = m_hasSnapshot && revision == m_revision;
        QList<qsizetype> oldKeys = sameSnapshot ? m_positions : positionsIn(snapshot);
        const QList<Row> oldSnapshot = m_snapshot;
        const QList<qsizetype> oldPositions = m_positions;
        m_snapshot = snapshot;
        m_revision = revision;
        m_hasSnapshot = true;
        // From here on the stored positions are keys in the new snapshot (-1: the row is gone).
        m_positions = oldKeys;

        std::vector<char> wanted(size_t(snapshot.size()), 0);
        for (const qsizetype position : positions)
            wanted[size_t(position)] = 1;
        const auto kept = [&wanted](qsizetype key) { return key >= 0 && wanted[size_t(key)]; };
        // Each run is one notice and one shift of the stored rows: a change scattered over the
        // whole list (a shorter query) is cheaper as one removal and one insertion.
        if (runs(m_positions, kept) > maximumRuns) {
            replaceAll(positions);
            return;
        }
        removeRuns(kept);
        if (!isSubsequence(m_positions, positions) || insertionRuns(positions) > maximumRuns) {
            replaceAll(positions);
            return;
        }
        insertRuns(positions);
        if (!sameSnapshot)
            reportChangedContent(oldSnapshot, oldPositions, oldKeys);
    }

protected:
    // Every row's content changed (a new language): one notice for all rows.
    void allRowsChanged()
    {
        if (!m_positions.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_positions.size()) - 1));
    }

private:
    static constexpr qsizetype maximumRuns = 16;

    // Where each shown row is in the new snapshot, by id and occurrence; -1 where it is not.
    QList<qsizetype> positionsIn(const QList<Row> &snapshot) const
    {
        QList<qsizetype> keys(m_positions.size(), -1);
        if (m_positions.isEmpty())
            return keys;
        QHash<QUuid, QList<qsizetype>> shownRows;
        for (qsizetype row = 0; row < m_positions.size(); ++row)
            shownRows[rowAt(int(row)).id].append(row);
        QHash<QUuid, qsizetype> taken;
        for (qsizetype position = 0; position < snapshot.size(); ++position) {
            const auto found = shownRows.constFind(snapshot[position].id);
            if (found == shownRows.cend())
                continue;
            qsizetype &next = taken[snapshot[position].id];
            if (next < found->size())
                keys[(*found)[next++]] = position;
        }
        return keys;
    }

    template <typename Kept>
    static qsizetype runs(const QList<qsizetype> &keys, Kept kept)
    {
        qsizetype count = 0;
        for (qsizetype at = 0; at < keys.size(); ++at) {
            if (!kept(keys[at]) && (at == 0 || kept(keys[at - 1])))
                ++count;
        }
        return count;
    }

    template <typename Kept>
    void removeRuns(Kept kept)
    {
        for (qsizetype end = m_positions.size(); end > 0;) {
            if (kept(m_positions[end - 1])) {
                --end;
                continue;
            }
            qsizetype first = end - 1;
            while (first > 0 && !kept(m_positions[first - 1]))
                --first;
            beginRemoveRows({}, int(first), int(end - 1));
            m_positions.remove(first, end - first);
            endRemoveRows();
            end = first;
        }
    }

    static bool isSubsequence(const QList<qsizetype> &part, const QList<qsizetype> &whole)
    {
        qsizetype at = 0;
        for (const qsizetype key : whole) {
            if (at < part.size() && part[at] == key)
                ++at;
        }
        return at == part.size();
    }

    // Runs of new rows between the old ones, which are a subsequence of the new.
    qsizetype insertionRuns(const QList<qsizetype> &positions) const
    {
        qsizetype count = 0;
        qsizetype old = 0;
        bool inRun = false;
        for (const qsizetype key : positions) {
            const bool isOld = old < m_positions.size() && m_positions[old] == key;
            old += isOld;
            count += !isOld && !inRun;
            inRun = !isOld;
        }
        return count;
    }

    void insertRuns(const QList<qsizetype> &positions)
    {
        for (qsizetype at = 0; at < positions.size();) {
            const bool oldRemains = at < m_positions.size();
            if (oldRemains && m_positions[at] == positions[at]) {
                ++at;
                continue;
            }
            qsizetype end = at + 1;
            while (end < positions.size() && !(oldRemains && positions[end] == m_positions[at]))
                ++end;
            beginInsertRows({}, int(at), int(end - 1));
            m_positions.insert(at, end - at, 0);
            std::copy(positions.cbegin() + at, positions.cbegin() + end, m_positions.begin() + at);
            endInsertRows();
            at = end;
        }
    }

    // A new order (the sort changed): the rows leave and come back in it.
    void replaceAll(const QList<qsizetype> &positions)
    {
        if (!m_positions.isEmpty()) {
            beginRemoveRows({}, 0, int(m_positions.size()) - 1);
            m_positions.clear();
            endRemoveRows();
        }
        if (!positions.isEmpty()) {
            beginInsertRows({}, 0, int(positions.size()) - 1);
            m_positions = positions;
            endInsertRows();
        }
    }

    void reportChangedContent(const QList<Row> &oldSnapshot, const QList<qsizetype> &oldPositions,
                              const QList<qsizetype> &oldKeys)
    {
        QHash<qsizetype, const Row *> before;
        for (qsizetype row = 0; row < oldKeys.size(); ++row) {
            if (oldKeys[row] >= 0)
                before.insert(oldKeys[row], &oldSnapshot[oldPositions[row]]);
        }
        for (qsizetype row = 0; row < m_positions.size(); ++row) {
            const auto found = before.constFind(m_positions[row]);
            if (found != before.cend() && !(**found == m_snapshot[m_positions[row]]))
                Q_EMIT dataChanged(index(int(row)), index(int(row)));
        }
    }

    QList<Row> m_snapshot;
    quint64 m_revision = 0;
    bool m_hasSnapshot = false;
    QList<qsizetype> m_positions;
};

} // namespace lumerant
