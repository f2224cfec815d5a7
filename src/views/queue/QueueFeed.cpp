/*
 * Keeps the latest images, roots, jobs, search, folded roots and prompt title, and rebuilds the
 * task groups, visible paths, root groups and both models' rows through project() whenever one of
 * those inputs changes. Jobs are indexed by id and grouped by standardized source once per job
 * list, so searching or folding only rebuilds the rows. applyJobs compares a new list position by
 * position; when ids and sources line up, it hands each differing job to jobChanged, which patches
 * the caches and both models in place instead of projecting. Per-image count, selection and
 * selected source go straight to the two models without projecting.
 */
#include "views/queue/QueueFeed.h"

#include "localisation/Localizer.h"

namespace lumerant {

QueueFeed::QueueFeed(QueueFileCheck exists, QObject *parent)
    : QObject(parent)
    , m_groups(exists)
    , m_sections(exists)
{
}

void QueueFeed::setImages(const QStringList &images)
{
    m_images = images;
    project();
}

void QueueFeed::setRoots(const QList<QueueRootInput> &roots)
{
    m_roots = roots;
    project();
}

void QueueFeed::setJobs(const QList<ImageJob> &jobs)
{
    m_jobs = jobs;
    m_jobIndex.clear();
    m_jobIndex.reserve(m_jobs.size());
    for (qsizetype i = 0; i < m_jobs.size(); ++i)
        m_jobIndex.insert(m_jobs.at(i).id, i);
    // Duplicate ids leave the hash smaller than the list (3 jobs with 2 distinct ids give 2, not
    // 3), so every later applyJobs projects in full until a list with unique ids arrives.
    m_uniqueJobIDs = m_jobIndex.size() == m_jobs.size();
    m_jobsBySource = QueueProjection::jobsBySource(m_jobs);
    project();
}

void QueueFeed::applyJobs(const QList<ImageJob> &jobs)
{
    // Jobs that share an identifier (a damaged snapshot) cannot be told apart by it: project all.
    bool sameJobs = m_uniqueJobIDs && jobs.size() == m_jobs.size();
    // Same length, and the same id and source at each position; a job added, removed or reordered
    // fails this and the whole list is projected.
    for (qsizetype i = 0; sameJobs && i < jobs.size(); ++i)
        sameJobs = jobs.at(i).id == m_jobs.at(i).id && jobs.at(i).sourcePath == m_jobs.at(i).sourcePath;
    if (!sameJobs) {
        setJobs(jobs);
        return;
    }
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const ImageJob &job = jobs.at(i);
        const ImageJob &known = m_jobs.at(i);
        // Only these fields are compared, so a job that differs in nothing else reaches no row.
        if (job.status != known.status || job.outputIndex != known.outputIndex || job.outputPath != known.outputPath
            || job.error != known.error)
            jobChanged(job);
    }
}

void QueueFeed::jobChanged(const ImageJob &job)
{
    const auto known = m_jobIndex.constFind(job.id);
    // A job never changes its source; should one arrive that did, project everything again.
    if (known == m_jobIndex.constEnd() || m_jobs.at(*known).sourcePath != job.sourcePath) {
        QList<ImageJob> jobs = m_jobs;
        if (known == m_jobIndex.constEnd())
            jobs.append(job);
        else
            jobs[*known] = job;
        setJobs(jobs);
        return;
    }
    m_jobs[*known] = job;
    const QString path = standardizedQueuePath(job.sourcePath);
    const auto replaceIn = [&job](QList<ImageJob> &jobs) {
        for (ImageJob &candidate : jobs) {
            if (candidate.id == job.id)
                candidate = job;
        }
    };
    // The per-source cache and the projected groups are patched too, so a later project() started
    // by the search or a fold begins from the current job.
    replaceIn(m_jobsBySource[path]);
    for (SourceTaskGroup &group : m_sourceGroups) {
        if (group.sourcePath == path)
            replaceIn(group.jobs);
    }
    m_groups.updateJob(job);
    m_sections.updateJob(job);
}

void QueueFeed::setSearch(const QString &search)
{
    // Only an exact match skips projecting; text that differs only in spaces still projects,
    // although trimming gives the same term.
    if (search == m_search)
        return;
    m_search = search;
    project();
}

void QueueFeed::setCollapsedRoots(const QSet<QString> &roots)
{
    // Standardized before comparing, so the same folders spelled differently do not trigger a
    // projection.
    QSet<QString> standardized;
    for (const QString &root : roots)
        standardized.insert(standardizedQueuePath(root));
    if (standardized == m_collapsedRoots)
        return;
    m_collapsedRoots = standardized;
    project();
}

void QueueFeed::setLanguage(AppLanguage language)
{
    m_groups.setLanguage(language);
    m_sections.setLanguage(language);
    // The search finds the prompt-only task by its title in the language shown.
    const QString title = Localizer::tableText(QStringLiteral("generatedSource"), language);
    if (title == m_promptTitle)
        return;
    m_promptTitle = title;
    project();
}

void QueueFeed::setPerImage(int perImage)
{
    // Only the rows' expected counts depend on this, so the models update themselves without a
    // projection.
    m_groups.setPerImage(perImage);
    m_sections.setPerImage(perImage);
}

void QueueFeed::setSelection(const QSet<QString> &selected)
{
    QSet<QString> standardized;
    for (const QString &path : selected)
        standardized.insert(standardizedQueuePath(path));
    // The models compare selections against standardized paths, so each path is standardized here.
    m_groups.setSelection(standardized);
    m_sections.setSelection(standardized);
}

void QueueFeed::setSelectedSource(const std::optional<QString> &path)
{
    m_groups.setSelectedSource(path);
    m_sections.setSelectedSource(path);
}

void QueueFeed::project()
{
    const QString term = QueueProjection::trimmedSearch(m_search);
    // Section rows take their jobs from this cache; value() gives an empty list for an image
    // without jobs.
    const QHash<QString, QList<ImageJob>> &bySource = m_jobsBySource;
    m_sourceGroups = QueueProjection::sourceGroups(m_images, bySource, term, m_promptTitle);
    m_visiblePaths = QueueProjection::visibleQueuePaths(m_sourceGroups);
    m_rootGroups = QueueProjection::rootGroups(m_roots, term);

    QList<QueueListRow> groupRows;
    groupRows.reserve(m_sourceGroups.size());
    for (const SourceTaskGroup &group : std::as_const(m_sourceGroups))
        groupRows.append({QueueListRow::Kind::task, {}, group, {}, false});
    m_groups.setRows(groupRows);

    // A section row takes its jobs from the whole job list; the prompt-only group has no section.
    QList<QueueListRow> sectionRows;
    for (const QueueRootGroup &root : std::as_const(m_rootGroups)) {
        // A folded root keeps its header, with its image list, but contributes none of its task
        // rows.
        const bool collapsed = m_collapsedRoots.contains(root.root);
        sectionRows.append({QueueListRow::Kind::rootHeader, root.root, {}, root.images, collapsed});
        if (collapsed)
            continue;
        for (const QString &image : root.images)
            sectionRows.append({QueueListRow::Kind::task, root.root, {image, bySource.value(image)}, {}, false});
    }
    m_sections.setRows(sectionRows);
    Q_EMIT projected();
}

} // namespace lumerant
