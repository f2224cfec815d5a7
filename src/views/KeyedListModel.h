#pragma once

#include <algorithm>

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

namespace lumerant {

// A list model over rows identified by a QUuid that follows a new list with row insertions,
// removals and data changes, never a reset, so a view keeps its delegates and scroll position:
// a day loaded at the end of the list arrives as inserted rows. Equal identifiers may repeat; the
// n-th occurrence of an identifier in the old list stands for the n-th in the new.
template <typename Row>
class KeyedListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }

    void setRows(const QList<Row> &rows)
    {
        const QList<Key> keys = keysOf(rows);
        const QSet<Key> kept(keys.cbegin(), keys.cend());
        // Each run is one notice and one shift of the stored rows: a change scattered over the
        // whole list (a shorter query) is cheaper as one removal and one insertion.
        if (removalRuns(kept) > maximumRuns) {
            replaceAll(rows, keys);
            return;
        }
        removeMissing(kept);
        if (isSubsequence(m_keys, keys) && insertionRuns(keys) <= maximumRuns)
            insertNew(rows, keys);
        else
            replaceAll(rows, keys);
    }

protected:
    // Every row's content changed (a new language): one notice for all rows.
    void allRowsChanged()
    {
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
    }

private:
    struct Key
    {
        QUuid id;
        int occurrence = 0;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.id, key.occurrence); }
    };

    static QList<Key> keysOf(const QList<Row> &rows)
    {
        QHash<QUuid, int> seen;
        QList<Key> keys;
        keys.reserve(rows.size());
        for (const Row &row : rows)
            keys.append({row.id, seen[row.id]++});
        return keys;
    }

    static bool isSubsequence(const QList<Key> &part, const QList<Key> &whole)
    {
        qsizetype at = 0;
        for (const Key &key : whole) {
            if (at < part.size() && part[at] == key)
                ++at;
        }
        return at == part.size();
    }

    qsizetype removalRuns(const QSet<Key> &kept) const
    {
        qsizetype runs = 0;
        for (qsizetype at = 0; at < m_keys.size(); ++at) {
            if (!kept.contains(m_keys[at]) && (at == 0 || kept.contains(m_keys[at - 1])))
                ++runs;
        }
        return runs;
    }

    // Runs of new keys between the old ones, when the old keys are a subsequence of the new.
    qsizetype insertionRuns(const QList<Key> &keys) const
    {
        qsizetype runs = 0;
        qsizetype old = 0;
        bool inRun = false;
        for (const Key &key : keys) {
            const bool isOld = old < m_keys.size() && m_keys[old] == key;
            if (isOld)
                ++old;
            if (!isOld && !inRun)
                ++runs;
            inRun = !isOld;
        }
        return runs;
    }

    void removeMissing(const QSet<Key> &kept)
    {
        for (qsizetype end = m_keys.size(); end > 0;) {
            if (kept.contains(m_keys[end - 1])) {
                --end;
                continue;
            }
            qsizetype first = end - 1;
            while (first > 0 && !kept.contains(m_keys[first - 1]))
                --first;
            beginRemoveRows({}, int(first), int(end - 1));
            m_rows.remove(first, end - first);
            m_keys.remove(first, end - first);
            endRemoveRows();
            end = first;
        }
    }

    // The old rows are in the new order already: the others are added around them, in runs.
    void insertNew(const QList<Row> &rows, const QList<Key> &keys)
    {
        for (qsizetype at = 0; at < keys.size();) {
            const bool oldRemains = at < m_keys.size();
            if (oldRemains && m_keys[at] == keys[at]) {
                if (!(m_rows[at] == rows[at])) {
                    m_rows[at] = rows[at];
                    Q_EMIT dataChanged(index(int(at)), index(int(at)));
                }
                ++at;
                continue;
            }
            qsizetype end = at + 1;
            while (end < keys.size() && !(oldRemains && keys[end] == m_keys[at]))
                ++end;
            beginInsertRows({}, int(at), int(end - 1));
            m_rows.insert(at, end - at, rows[at]);
            m_keys.insert(at, end - at, keys[at]);
            std::copy(rows.cbegin() + at, rows.cbegin() + end, m_rows.begin() + at);
            std::copy(keys.cbegin() + at, keys.cbegin() + end, m_keys.begin() + at);
            endInsertRows();
            at = end;
        }
    }

    // A new order (the sort changed): the rows leave and come back in it.
    void replaceAll(const QList<Row> &rows, const QList<Key> &keys)
    {
        if (!m_rows.isEmpty()) {
            beginRemoveRows({}, 0, int(m_rows.size()) - 1);
            m_rows.clear();
            m_keys.clear();
            endRemoveRows();
        }
        if (!rows.isEmpty()) {
            beginInsertRows({}, 0, int(rows.size()) - 1);
            m_rows = rows;
            m_keys = keys;
            endInsertRows();
        }
    }

    static constexpr qsizetype maximumRuns = 16;

    QList<Row> m_rows;
    QList<Key> m_keys;
};

} // namespace lumerant
