/*
 * Serves queue rows to views through roles. Titles, status, counts, error lines, positions and
 * previews are derived on each read from the stored rows and the current language, per-image
 * count, selection and selected source. setRows checks whether the keys match position by
 * position; if they do not, applyStructure removes, inserts and moves rows to reach the new key
 * order, and reindex() rebuilds the source index and per-kind places. Each row whose shown jobs
 * differ then emits dataChanged. The source index m_rowsBySource lets job updates, selection and
 * highlight changes, and preview notices reach only the rows of one source.
 */
#include "views/queue/QueueListModel.h"

#include <utility>

#include <QSet>
#include <QUrl>

#include "base/RawValueEnum.h"
#include "localisation/Localizer.h"
#include "views/queue/QueueSelection.h"
#include "views/queue/QueueTaskPresentation.h"

namespace lumerant {

QString QueueListRow::key() const
{
    // The same source under two roots gets two distinct keys, so the two rows never collide.
    return root + QLatin1Char('\n') + group.sourcePath;
}

bool QueueListRow::hasKeyOf(const QueueListRow &other) const
{
    // Compares the two parts directly, avoiding the string building of key().
    return group.sourcePath == other.group.sourcePath && root == other.root;
}

namespace {

// Rows differ for a view only in what they show of their jobs; the full comparison of every job
// would cost more than the rest of a projection.
bool showsTheSame(const QueueListRow &a, const QueueListRow &b)
{
    if (a.kind != b.kind || a.root != b.root || a.images != b.images || a.collapsed != b.collapsed
        || a.group.sourcePath != b.group.sourcePath || a.group.jobs.size() != b.group.jobs.size())
        return false;
    // Jobs are compared in order, on id, status, output index, output path and error only; a
    // difference in any other job field counts as showing the same.
    for (qsizetype i = 0; i < a.group.jobs.size(); ++i) {
        const ImageJob &x = a.group.jobs.at(i);
        const ImageJob &y = b.group.jobs.at(i);
        if (x.id != y.id || x.status != y.status || x.outputIndex != y.outputIndex || x.outputPath != y.outputPath
            || x.error != y.error)
            return false;
    }
    return true;
}

} // namespace

QueueListModel::QueueListModel(QueueFileCheck exists, QObject *parent)
    : QAbstractListModel(parent)
    , m_previews(std::move(exists))
    , m_promptTitle(Localizer::tableText(QStringLiteral("generatedSource"), m_language))
{
    // Each announced source refreshes only the preview role of its rows; a path without rows
    // announces nothing.
    connect(&m_previews, &QueuePreviewFiles::changed, this, [this](const QSet<QString> &sourcePaths) {
        for (const QString &path : sourcePaths)
            emitSourceChanged(path, PreviewUrlRole);
    });
}

void QueueListModel::recheckFiles()
{
    m_previews.recheck();
    // Every row's preview role is announced, because any preview may have changed after the
    // recheck.
    emitAllChanged({PreviewUrlRole});
}

int QueueListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invalid root parent has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant QueueListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes of other models or out of range, so the m_rows.at below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QueueListRow &row = m_rows.at(index.row());
    const bool header = row.kind == QueueListRow::Kind::rootHeader;
    switch (role) {
    case KindRole:
        return int(header ? RowKind::RootHeader : RowKind::Task);
    case SourcePathRole:
        return row.group.sourcePath;
    case RootPathRole:
        return row.root;
    case IsPromptOnlyRole:
        return row.group.isPromptOnly();
    case TitleRole:
        return header ? QueueTaskPresentation::singleLine(row.root)
                      : QueueTaskPresentation::displayName(row.group.sourcePath, m_promptTitle);
    case ImageCountRole:
        return int(row.images.size());
    case StatusKeyRole:
        return QueueTaskPresentation::statusStyle(queueGroupStatus(row.group.jobs)).key;
    case StatusRole:
        return rawValue(queueGroupStatus(row.group.jobs));
    case DoneCountRole:
        // The metrics are computed again for each of these roles, so reading the done, expected
        // and failure counts runs QueueGroupMetrics::of three times.
        return QueueGroupMetrics::of(row.group, m_perImage).doneCount;
    case ExpectedCountRole:
        return QueueGroupMetrics::of(row.group, m_perImage).expectedCount;
    case FailureCountRole:
        return QueueGroupMetrics::of(row.group, m_perImage).failureCount;
    case ErrorLinesRole:
        return QueueTaskPresentation::errorLines(m_language, row.group.jobs);
    case SourceUrlRole:
        // Headers and the prompt-only task have no source file, so they answer an empty URL.
        return header || row.group.isPromptOnly() ? QUrl() : QUrl::fromLocalFile(row.group.sourcePath);
    case PreviewUrlRole:
        return header ? QUrl() : m_previews.preview(row.group);
    case SelectedRole:
        return isSelected(row);
    case HighlightedRole:
        return !header && row.group.sourcePath == m_selectedSource;
    case CollapsedRole:
        return row.collapsed;
    case PositionRole:
        // The place is zero-based and comes with the count of its kind, e.g. the third task of 30
        // passes 2 and 30; both are refreshed by reindex().
        return QueueTaskPresentation::listPosition(m_language, m_places.at(index.row()), m_kindCounts.value(row.kind));
    default:
        return {};
    }
}

bool QueueListModel::isSelected(const QueueListRow &row) const
{
    // A header counts as selected only when QueueSelection finds every one of its searched images
    // selected.
    if (row.kind == QueueListRow::Kind::rootHeader)
        return QueueSelection::rootAllSelected(row.images, m_selected);
    return m_selected.contains(row.group.sourcePath);
}

QHash<int, QByteArray> QueueListModel::roleNames() const
{
    return {
        {KindRole, "kind"},
        {SourcePathRole, "sourcePath"},
        {RootPathRole, "rootPath"},
        {IsPromptOnlyRole, "isPromptOnly"},
        {TitleRole, "title"},
        {ImageCountRole, "imageCount"},
        {StatusRole, "status"},
        {StatusKeyRole, "statusKey"},
        {DoneCountRole, "doneCount"},
        {ExpectedCountRole, "expectedCount"},
        {FailureCountRole, "failureCount"},
        {ErrorLinesRole, "errorLines"},
        {SourceUrlRole, "sourceUrl"},
        {PreviewUrlRole, "previewUrl"},
        {SelectedRole, "selected"},
        {HighlightedRole, "highlighted"},
        {CollapsedRole, "collapsed"},
        {PositionRole, "position"},
    };
}

void QueueListModel::setRows(const QList<QueueListRow> &rows)
{
    // Matching keys at every position mean no row came, went or moved, so only data changes
    // remain.
    bool sameKeys = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = rows.at(i).hasKeyOf(m_rows.at(i));
    if (!sameKeys) {
        applyStructure(rows);
        reindex();
        // A row that came or went moves the places of the rows after it.
        emitAllChanged({PositionRole});
    }
    // Keys now line up index by index. Each row is replaced so it holds the new jobs, but only
    // rows that show differently emit dataChanged, with all roles.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool changed = !showsTheSame(m_rows.at(i), rows.at(i));
        m_rows[i] = rows.at(i);
        if (changed) {
            const QModelIndex index = this->index(int(i));
            Q_EMIT dataChanged(index, index);
        }
    }
}

// Brings the row keys into the new order by removing, inserting and moving rows; the data of
// rows that stay is compared afterwards by setRows().
void QueueListModel::applyStructure(const QList<QueueListRow> &rows)
{
    // Every key of the new list; stored rows whose key is missing are removed first.
    QSet<QString> wanted;
    for (const QueueListRow &row : rows)
        wanted.insert(row.key());
    // Walks backwards so a removal never shifts indexes still to visit, and each run of adjacent
    // unwanted rows goes in one signal. Example: keys A B C D with only A and D wanted: D is
    // skipped, the run at C extends to B, rows 1 to 2 are removed, and i becomes 0.
    for (qsizetype i = m_rows.size() - 1; i >= 0;) {
        if (wanted.contains(m_rows.at(i).key())) {
            --i;
            continue;
        }
        qsizetype first = i;
        while (first > 0 && !wanted.contains(m_rows.at(first - 1).key()))
            --first;
        beginRemoveRows({}, int(first), int(i));
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Keys that survived removal: a new key outside this set is inserted, and one inside it is
    // moved.
    QSet<QString> present;
    for (const QueueListRow &row : std::as_const(m_rows))
        present.insert(row.key());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString key = rows.at(i).key();
        if (i < m_rows.size() && m_rows.at(i).key() == key)
            continue;
        // A run of consecutive new keys is inserted with one signal, as blank rows filled in
        // before endInsertRows.
        if (!present.contains(key)) {
            qsizetype last = i;
            while (last + 1 < rows.size() && !present.contains(rows.at(last + 1).key()))
                ++last;
            beginInsertRows({}, int(i), int(last));
            m_rows.insert(i, last - i + 1, QueueListRow());
            for (qsizetype j = i; j <= last; ++j)
                m_rows[j] = rows.at(j);
            endInsertRows();
            i = last;
            continue;
        }
        // Rows before i already follow the new order, so the present key must lie after i; it is
        // moved up to i.
        qsizetype from = i + 1;
        while (m_rows.at(from).key() != key)
            ++from;
        beginMoveRows({}, int(from), int(from), {}, int(i));
        m_rows.move(from, i);
        endMoveRows();
    }
}

int QueueListModel::rowOf(const QString &sourcePath) const
{
    // The index lists rows in ascending order, so the first entry is the topmost row of that
    // source.
    const QList<qsizetype> rows = m_rowsBySource.value(standardizedQueuePath(sourcePath));
    return rows.isEmpty() ? -1 : int(rows.constFirst());
}

void QueueListModel::reindex()
{
    // Rebuilt only when the structure changes; headers get a place but no source entry.
    m_rowsBySource.clear();
    m_places.clear();
    m_kindCounts.clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const QueueListRow &row = m_rows.at(i);
        if (row.kind == QueueListRow::Kind::task)
            m_rowsBySource[row.group.sourcePath].append(i);
        // Post-increment gives each row its zero-based place among its kind. Example: header,
        // task, task, header gets places 0, 0, 1, 1, and each kind's count ends at 2.
        m_places.append(m_kindCounts[row.kind]++);
    }
}

bool QueueListModel::updateJob(const ImageJob &job)
{
    bool found = false;
    // Only the rows of the job's standardized source are searched; in each, the first job with the
    // id is replaced and that row is announced with all roles.
    for (qsizetype row : m_rowsBySource.value(standardizedQueuePath(job.sourcePath))) {
        QList<ImageJob> &jobs = m_rows[row].group.jobs;
        for (ImageJob &candidate : jobs) {
            if (candidate.id != job.id)
                continue;
            candidate = job;
            found = true;
            const QModelIndex changed = index(int(row));
            Q_EMIT dataChanged(changed, changed);
            break;
        }
    }
    return found;
}

void QueueListModel::setPerImage(int perImage)
{
    // Only the expected count depends on the per-image count.
    if (perImage == m_perImage)
        return;
    m_perImage = perImage;
    emitAllChanged({ExpectedCountRole});
}

void QueueListModel::setLanguage(AppLanguage language)
{
    if (language == m_language)
        return;
    m_language = language;
    m_promptTitle = Localizer::tableText(QStringLiteral("generatedSource"), language);
    // The position text is localized too, so it is announced along with the titles and error
    // lines.
    emitAllChanged({TitleRole, ErrorLinesRole, PositionRole});
}

void QueueListModel::setSelection(const QSet<QString> &selected)
{
    if (selected == m_selected)
        return;
    // The symmetric difference: e.g. going from {a, b} to {b, c} flips a and c, and only their
    // rows are announced.
    const QSet<QString> flipped = QSet<QString>(selected).subtract(m_selected).unite(QSet<QString>(m_selected).subtract(selected));
    m_selected = selected;
    for (const QString &path : flipped)
        emitSourceChanged(path, SelectedRole);
    // A header's state depends on all its images, so every header with images is announced; empty
    // headers are skipped.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).kind == QueueListRow::Kind::rootHeader && m_rows.at(i).images.size() > 0) {
            const QModelIndex header = index(int(i));
            Q_EMIT dataChanged(header, header, {SelectedRole});
        }
    }
}

void QueueListModel::setSelectedSource(const std::optional<QString> &path)
{
    const QString standardized = path ? standardizedQueuePath(*path) : QString();
    if (standardized == m_selectedSource)
        return;
    // Keeps the previous path so that both the row losing the highlight and the row gaining it are
    // announced.
    const QString previous = std::exchange(m_selectedSource, standardized);
    emitSourceChanged(previous, HighlightedRole);
    emitSourceChanged(m_selectedSource, HighlightedRole);
}

void QueueListModel::emitSourceChanged(const QString &path, int role)
{
    // A path with no task rows announces nothing.
    for (qsizetype row : m_rowsBySource.value(path)) {
        const QModelIndex changed = index(int(row));
        Q_EMIT dataChanged(changed, changed, {role});
    }
}

void QueueListModel::emitAllChanged(const QList<int> &roles)
{
    // An empty list has no valid index to announce, so nothing is emitted.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size() - 1)), roles);
}

} // namespace lumerant
