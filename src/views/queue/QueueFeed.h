#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include "views/queue/QueueListModel.h"
#include "views/queue/QueueProjection.h"

namespace lumerant {

// Projects the engine's published inputs and jobs, with the workspace's search and folded roots,
// into the queue's two lists: the task groups (flat list and gallery) and the root sections (root
// headers with their task rows). A whole new job list is projected again; the change of one known
// job goes straight to its rows.
class QueueFeed : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueueFeed)

public:
    explicit QueueFeed(QueueFileCheck exists, QObject *parent = nullptr);

    QueueListModel *groups() { return &m_groups; }
    QueueListModel *sections() { return &m_sections; }

    void setImages(const QStringList &images);
    void setRoots(const QList<QueueRootInput> &roots);
    void setJobs(const QList<ImageJob> &jobs);
    // The engine's new job list: when it holds the same jobs in the same order, only the jobs that
    // changed reach their rows; anything else is projected again.
    void applyJobs(const QList<ImageJob> &jobs);
    // One job changed its status, output or error. A job the feed does not know yet is a new job
    // list.
    void jobChanged(const ImageJob &job);
    // Untrimmed, as typed.
    void setSearch(const QString &search);
    void setCollapsedRoots(const QSet<QString> &roots);
    // The language of the rows' texts, the prompt-only task's title among them.
    void setLanguage(AppLanguage language);
    void setPerImage(int perImage);
    void setSelection(const QSet<QString> &selected);
    // The engine's selected source.
    void setSelectedSource(const std::optional<QString> &path);

    const QStringList &images() const { return m_images; }
    const QList<SourceTaskGroup> &sourceGroups() const { return m_sourceGroups; }
    const QSet<QString> &visibleQueuePaths() const { return m_visiblePaths; }
    const QList<QueueRootGroup> &rootGroups() const { return m_rootGroups; }
    int adaptiveThumbSize() const { return QueueProjection::adaptiveThumbSize(m_images.size()); }

Q_SIGNALS:
    // The groups, visible paths or root groups were projected again.
    void projected();

private:
    void project();

    QStringList m_images;
    QList<QueueRootInput> m_roots;
    QList<ImageJob> m_jobs;
    QHash<QUuid, qsizetype> m_jobIndex;
    bool m_uniqueJobIDs = true;
    // Grouped once per job list, so that typing a search or folding a root does not group again.
    QHash<QString, QList<ImageJob>> m_jobsBySource;
    QString m_search;
    QSet<QString> m_collapsedRoots;
    QString m_promptTitle;

    QList<SourceTaskGroup> m_sourceGroups;
    QSet<QString> m_visiblePaths;
    QList<QueueRootGroup> m_rootGroups;
    QueueListModel m_groups;
    QueueListModel m_sections;
};

} // namespace lumerant
