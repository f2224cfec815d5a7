#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "model/AppLanguage.h"
#include "views/queue/QueuePreviewFiles.h"
#include "views/queue/QueueProjection.h"

namespace lumerant {

// One row of a queue list: a task, or the header of an input root folder in the list's root
// sections.
struct QueueListRow
{
    enum class Kind { task, rootHeader };

    Kind kind = Kind::task;
    // The root folder of a header, and of a task row inside a root section; empty in a flat list.
    QString root;
    // The task; a header's group is empty.
    SourceTaskGroup group;
    // A header's images that pass the search.
    QStringList images;
    // A header whose root is folded.
    bool collapsed = false;

    // Unique within a list: a task may appear under two nested roots.
    QString key() const;
    // key() == other.key(), without building either.
    bool hasKeyOf(const QueueListRow &other) const;
    bool operator==(const QueueListRow &) const = default;
};

// A list of queue rows keyed by source path (and root). New row lists are applied as removals,
// insertions and moves of the rows whose keys changed, and data changes of the rest, so a view
// keeps its delegates and scroll position; a single job's change reaches only its rows. Texts and
// file checks are derived on read, so only rows a view asks for cost anything; the files are looked
// at off the GUI thread (QueuePreviewFiles), and a preview that turns out otherwise is announced.
class QueueListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the queue's view-model")
    Q_DISABLE_COPY_MOVE(QueueListModel)

public:
    // The kind role's values.
    enum class RowKind { Task, RootHeader };
    Q_ENUM(RowKind)

    enum Role {
        KindRole = Qt::UserRole + 1,
        SourcePathRole,
        RootPathRole,
        IsPromptOnlyRole,
        TitleRole,
        ImageCountRole,
        StatusRole,
        StatusKeyRole,
        DoneCountRole,
        ExpectedCountRole,
        FailureCountRole,
        ErrorLinesRole,
        SourceUrlRole,
        PreviewUrlRole,
        // A task in the batch selection; a header whose images all are.
        SelectedRole,
        // The engine's selected source.
        HighlightedRole,
        // A header whose root is folded.
        CollapsedRole,
        // Where the row stands among the list's rows of its kind ("3 of 30"), as a screen reader
        // tells it: a task among the tasks, a header among the headers.
        PositionRole,
    };
    Q_ENUM(Role)

    // `exists` runs on a pool thread: it must be safe to call from any thread.
    explicit QueueListModel(QueueFileCheck exists, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<QueueListRow> &rows() const { return m_rows; }
    // The first row of the task whose source is `sourcePath`; -1 when no row shows it.
    Q_INVOKABLE int rowOf(const QString &sourcePath) const;
    // The rows' keys must be unique, as the projection makes them.
    void setRows(const QList<QueueListRow> &rows);
    // Replaces the job with the same id in every row of its source. False when no row holds it.
    bool updateJob(const ImageJob &job);

    void setPerImage(int perImage);
    // Standardised paths; only the rows whose state changes are announced.
    void setSelection(const QSet<QString> &selected);
    void setSelectedSource(const std::optional<QString> &path);
    // The language of the rows' texts: the prompt-only task's title and the error lines.
    void setLanguage(AppLanguage language);
    // Files may have changed behind the app's back: views read the previews of their rows again.
    void recheckFiles();

private:
    void applyStructure(const QList<QueueListRow> &rows);
    void reindex();
    void emitAllChanged(const QList<int> &roles);
    void emitSourceChanged(const QString &path, int role);
    bool isSelected(const QueueListRow &row) const;

    // Read by data(), which is const for views; its answers change only through checks it announces.
    mutable QueuePreviewFiles m_previews;
    QList<QueueListRow> m_rows;
    // Rows by standardised source path.
    QHash<QString, QList<qsizetype>> m_rowsBySource;
    // Each row's place among the rows of its kind, and how many rows each kind has.
    QList<qsizetype> m_places;
    QHash<QueueListRow::Kind, qsizetype> m_kindCounts;
    QSet<QString> m_selected;
    QString m_selectedSource;
    int m_perImage = 1;
    AppLanguage m_language = AppLanguage::en;
    QString m_promptTitle;
};

} // namespace lumerant
