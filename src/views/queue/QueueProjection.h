#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "model/GenerationOptions.h"
#include "model/ImageJob.h"

namespace lumerant {

// Whether a path names something the queue may show as an image file. The real check accepts only
// an existing regular file that is not itself a symbolic link (links, folders and pipes count as
// missing); tests inject their own. The queue's lists call it on pool threads: it must be safe to
// call from any thread.
using QueueFileCheck = std::function<bool(const QString &path)>;
bool isExistingRegularFile(const QString &path);

// The one form in which the queue compares source paths: "." and ".." resolved, doubled and
// trailing slashes removed. The prompt-only sentinel is left as it is.
QString standardizedQueuePath(const QString &path);

// One task: a source image with its jobs, or the prompt-only jobs.
struct SourceTaskGroup
{
    // Standardised; ImageJob::promptOnlySourcePath for the prompt-only group.
    QString sourcePath;
    // In the order of the job list they were taken from.
    QList<ImageJob> jobs;

    bool isPromptOnly() const { return sourcePath == ImageJob::promptOnlySourcePath; }
    bool operator==(const SourceTaskGroup &) const = default;
};

// One input root folder of the list presentation with its images that pass the search.
struct QueueRootGroup
{
    QString root;
    QStringList images;

    bool operator==(const QueueRootGroup &) const = default;
};

// An input root as the engine publishes it: the folder and the images under it, in order.
struct QueueRootInput
{
    QString root;
    QStringList images;
};

enum class QueuePresentation { gallery, list };

struct QueueGroupMetrics
{
    JobStatus status = JobStatus::waiting;
    int doneCount = 0;
    int expectedCount = 0;
    int failureCount = 0;

    // An image without jobs yet announces the outputs of one run (`perImage`).
    static QueueGroupMetrics of(const SourceTaskGroup &group, int perImage);
    bool operator==(const QueueGroupMetrics &) const = default;
};

JobStatus queueGroupStatus(const QList<ImageJob> &jobs);

// The committed outputs of the jobs in output order: completed jobs by ascending output index,
// equal indexes in list order, jobs without an output skipped. Existence is not checked.
QStringList queueOutputPaths(const QList<ImageJob> &jobs);
// Only the outputs that pass the check.
QStringList queueExistingOutputPaths(const QList<ImageJob> &jobs, const QueueFileCheck &exists);

// The files a gallery card may show, the first that exists: the outputs in output order once a job
// has completed, before that the source image (none for the prompt-only group).
QStringList queuePreviewCandidates(const SourceTaskGroup &group);
// The image a gallery card shows: the first existing candidate. Empty when there is none.
QUrl queuePreviewURL(const SourceTaskGroup &group, const QueueFileCheck &exists);

class QueueProjection
{
public:
    QueueProjection() = delete;

    // One group per image that matches `searchTerm` (not trimmed here), with its jobs; the
    // prompt-only group first when it has jobs and its title matches. Jobs of sources that are not
    // among the images are in no group.
    static QList<SourceTaskGroup> sourceGroups(const QStringList &images, const QList<ImageJob> &jobs,
                                               const QString &searchTerm, const QString &promptTitle);
    // The same over jobs already grouped by jobsBySource().
    static QList<SourceTaskGroup> sourceGroups(const QStringList &images,
                                               const QHash<QString, QList<ImageJob>> &jobsBySource,
                                               const QString &searchTerm, const QString &promptTitle);
    static QSet<QString> visibleQueuePaths(const QList<SourceTaskGroup> &groups);
    // Roots whose matching images are none are left out, with or without a search.
    static QList<QueueRootGroup> rootGroups(const QList<QueueRootInput> &roots, const QString &searchTerm);
    // Jobs by standardised source path, each list in job order.
    static QHash<QString, QList<ImageJob>> jobsBySource(const QList<ImageJob> &jobs);

    // The thumbnail edge of the list rows in points, from the number of all source images.
    static int adaptiveThumbSize(qsizetype imageCount);
    // The search text as the workspace applies it.
    static QString trimmedSearch(const QString &queueSearch) { return queueSearch.trimmed(); }
};

} // namespace lumerant
