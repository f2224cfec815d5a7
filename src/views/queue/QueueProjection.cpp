/*
 * Turns the engine's flat job list and its image lists into the groups the queue shows. Jobs are
 * bucketed by standardised source path, then matched against the listed images and the search term
 * to form one task group per image, with the prompt-only group in front. Every path comparison
 * goes through standardizedQueuePath, so a job and an image that spell one file differently land
 * in one group. Per-group helpers derive the overall status, the counts, the ordered outputs and
 * the preview file, with existence supplied as an injected QueueFileCheck.
 */
#include "views/queue/QueueProjection.h"

#include <algorithm>

#include <QDir>
#include <QHash>

#include "library/PersistedFileKind.h"
#include "views/queue/QueueSearch.h"

namespace lumerant {

bool isExistingRegularFile(const QString &path)
{
    return PersistedFileKind::probe(path).isRegularFile();
}

QString standardizedQueuePath(const QString &path)
{
    // Groups compare their path to the sentinel with ==, so it must come back unchanged rather
    // than cleaned.
    if (path == ImageJob::promptOnlySourcePath)
        return path;
    // Most paths are clean already; one scan for "//", "/." and a trailing or leading mark keeps a
    // projection of thousands of jobs cheap.
    const QChar *chars = path.constData();
    const qsizetype size = path.size();
    // A leading "." ("./a.png", "../a") is doubtful; so is any "//" or "/." inside, e.g.
    // "a/./b.png" is cleaned to "a/b.png". A hidden name such as "a/.cfg" also trips the test,
    // which only costs a cleanPath call that returns it unchanged.
    bool doubtful = size > 0 && chars[0] == u'.';
    for (qsizetype i = 0; !doubtful && i + 1 < size; ++i)
        doubtful = chars[i] == u'/' && (chars[i + 1] == u'/' || chars[i + 1] == u'.');
    // Requiring size > 1 lets the root "/" alone pass without cleaning.
    doubtful = doubtful || (size > 1 && chars[size - 1] == u'/');
    return doubtful ? QDir::cleanPath(path) : path;
}

JobStatus queueGroupStatus(const QList<ImageJob> &jobs)
{
    // Each call scans all jobs, so a status costs at most four scans.
    const auto any = [&jobs](JobStatus status) {
        return std::any_of(jobs.begin(), jobs.end(), [status](const ImageJob &job) { return job.status == status; });
    };
    // Precedence is generating, then waiting, then failed: [completed, failed, waiting] gives
    // waiting. An empty list misses the first test and is reported as waiting.
    if (any(JobStatus::generating))
        return JobStatus::generating;
    if (any(JobStatus::waiting) || jobs.isEmpty())
        return JobStatus::waiting;
    if (any(JobStatus::failed))
        return JobStatus::failed;
    // Only completed and stopped jobs remain: a task where nothing completed was stopped, not done.
    return any(JobStatus::completed) ? JobStatus::completed : JobStatus::stopped;
}

QStringList queueOutputPaths(const QList<ImageJob> &jobs)
{
    // Pointers into `jobs`, which outlives this function's use of them.
    QList<const ImageJob *> completed;
    for (const ImageJob &job : jobs) {
        if (job.status == JobStatus::completed)
            completed.append(&job);
    }
    // stable_sort is what keeps equal indexes in list order: indexes 2, 1, 2 come out as 1, the
    // first 2, the second 2.
    std::stable_sort(completed.begin(), completed.end(),
                     [](const ImageJob *a, const ImageJob *b) { return a->outputIndex < b->outputIndex; });
    QStringList paths;
    for (const ImageJob *job : completed) {
        // A completed job without a recorded output is dropped after sorting, so it shifts no
        // other path.
        if (job->outputPath)
            paths.append(*job->outputPath);
    }
    return paths;
}

QStringList queueExistingOutputPaths(const QList<ImageJob> &jobs, const QueueFileCheck &exists)
{
    QStringList paths = queueOutputPaths(jobs);
    // Filtering keeps the output order of queueOutputPaths.
    paths.removeIf([&exists](const QString &path) { return !exists(path); });
    return paths;
}

QStringList queuePreviewCandidates(const SourceTaskGroup &group)
{
    const bool anyCompleted = std::any_of(group.jobs.begin(), group.jobs.end(),
                                          [](const ImageJob &job) { return job.status == JobStatus::completed; });
    // Once any job has completed, only outputs are offered: if all of them are missing, the source
    // is not a fallback and queuePreviewURL returns an empty URL.
    if (anyCompleted)
        return queueOutputPaths(group.jobs);
    if (group.isPromptOnly())
        return {};
    return {group.sourcePath};
}

QUrl queuePreviewURL(const SourceTaskGroup &group, const QueueFileCheck &exists)
{
    // Candidates are checked in order and the first that exists wins.
    for (const QString &path : queuePreviewCandidates(group)) {
        if (exists(path))
            return QUrl::fromLocalFile(path);
    }
    return {};
}

QueueGroupMetrics QueueGroupMetrics::of(const SourceTaskGroup &group, int perImage)
{
    QueueGroupMetrics metrics;
    metrics.status = queueGroupStatus(group.jobs);
    for (const ImageJob &job : group.jobs) {
        // A bool adds 1 or 0; waiting, generating and stopped jobs count in neither total.
        metrics.doneCount += job.status == JobStatus::completed;
        metrics.failureCount += job.status == JobStatus::failed;
    }
    // A group without jobs expects one run: perImage 4 gives 0/4. With 3 jobs it is 3 whatever
    // perImage is.
    metrics.expectedCount = group.jobs.isEmpty() ? perImage : int(group.jobs.size());
    return metrics;
}

QHash<QString, QList<ImageJob>> QueueProjection::jobsBySource(const QList<ImageJob> &jobs)
{
    // Positions first, so that each job is copied once into a list of the right size.
    QHash<QString, QList<qsizetype>> positions;
    // `last` is refreshed by every positions[] call and used only before the next one, so it never
    // outlives an insertion that could rehash the table.
    QList<qsizetype> *last = nullptr;
    QString lastPath;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        // A source's jobs mostly stand together: reuse the previous job's entry.
        const QString &path = jobs.at(i).sourcePath;
        // The raw spelling is compared, so standardising runs only when it changes: jobs a, a, b,
        // a take three lookups, and a's list holds 0, 1, 3.
        if (!last || path != lastPath) {
            last = &positions[standardizedQueuePath(path)];
            lastPath = path;
        }
        last->append(i);
    }
    QHash<QString, QList<ImageJob>> bySource;
    bySource.reserve(positions.size());
    for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
        // Keys of `positions` are distinct, so each list here starts empty.
        QList<ImageJob> &list = bySource[it.key()];
        list.reserve(it.value().size());
        for (qsizetype i : it.value())
            list.append(jobs.at(i));
    }
    return bySource;
}

QList<SourceTaskGroup> QueueProjection::sourceGroups(const QStringList &images, const QList<ImageJob> &jobs,
                                                     const QString &searchTerm, const QString &promptTitle)
{
    return sourceGroups(images, jobsBySource(jobs), searchTerm, promptTitle);
}

QList<SourceTaskGroup> QueueProjection::sourceGroups(const QStringList &images,
                                                     const QHash<QString, QList<ImageJob>> &bySource,
                                                     const QString &searchTerm, const QString &promptTitle)
{
    const QueueSearch search(searchTerm);
    QList<SourceTaskGroup> groups;
    // value() gives an empty list when there are no prompt-only jobs; the prompt group is searched
    // by its title, not by a path.
    const QList<ImageJob> promptJobs = bySource.value(ImageJob::promptOnlySourcePath);
    if (!promptJobs.isEmpty() && search.matchesText(promptTitle))
        groups.append({ImageJob::promptOnlySourcePath, promptJobs});
    groups.reserve(groups.size() + images.size());
    // Two spellings of one image are one task; a list keyed by path cannot show it twice.
    QSet<QString> seen;
    seen.reserve(images.size());
    for (const QString &image : images) {
        const QString path = standardizedQueuePath(image);
        // The first spelling of a path wins; later spellings standardise to the same key and are
        // skipped.
        if (!seen.contains(path) && search.matchesPath(path)) {
            seen.insert(path);
            // An image without jobs still gets a group, with an empty job list.
            groups.append({path, bySource.value(path)});
        }
    }
    return groups;
}

QSet<QString> QueueProjection::visibleQueuePaths(const QList<SourceTaskGroup> &groups)
{
    QSet<QString> paths;
    paths.reserve(groups.size());
    for (const SourceTaskGroup &group : groups)
        paths.insert(group.sourcePath);
    return paths;
}

QList<QueueRootGroup> QueueProjection::rootGroups(const QList<QueueRootInput> &roots, const QString &searchTerm)
{
    const QueueSearch search(searchTerm);
    QList<QueueRootGroup> groups;
    QSet<QString> seenRoots;
    for (const QueueRootInput &root : roots) {
        // The root is standardised before the duplicate check, and a second spelling of a root is
        // skipped with all its images, even if they differ from the first's.
        QueueRootGroup group{standardizedQueuePath(root.root), {}};
        if (seenRoots.contains(group.root))
            continue;
        seenRoots.insert(group.root);
        // `seen` is per root, so one image under two roots is listed under both.
        QSet<QString> seen;
        for (const QString &image : root.images) {
            const QString path = standardizedQueuePath(image);
            if (!seen.contains(path) && search.matchesPath(path)) {
                seen.insert(path);
                group.images.append(path);
            }
        }
        if (!group.images.isEmpty())
            groups.append(std::move(group));
    }
    return groups;
}

int QueueProjection::adaptiveThumbSize(qsizetype imageCount)
{
    // Thresholds are inclusive: 4 images give 62, 5 give 54, 11 give 46, 26 or more give 40; zero
    // or a negative count gives 62.
    if (imageCount <= 4)
        return 62;
    if (imageCount <= 10)
        return 54;
    if (imageCount <= 25)
        return 46;
    return 40;
}

} // namespace lumerant
