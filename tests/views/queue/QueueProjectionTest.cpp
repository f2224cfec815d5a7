/*
 * Checks QueueProjection and the free helpers that turn listed images and jobs into ordered
 * SourceTaskGroups filtered by a search term. Also covered are group status precedence, result
 * ordering, the preview URL, group metrics, root groups, thumbnail size and the regular-file test.
 * Most tests are tables run under SCOPED_TRACE so a failure names its case. describe() flattens
 * groups into "path:count" strings so that group order and job counts compare in a single equality
 * check.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "views/queue/QueueProjection.h"
#include "views/queue/QueueTestSupport.h"

using namespace lumerant;
using lumerant::test::existingFiles;
using lumerant::test::queueJob;

namespace {

const QString promptOnlyGroup = ImageJob::promptOnlySourcePath;
// The prompt-only group is searched by this title instead of a path.
const QString title = QStringLiteral("AI-generated");

struct ProjectionCase
{
    const char *name;
    QStringList images;
    QList<ImageJob> jobs;
    QString search;
    // "path:jobCount" per group, in order.
    QStringList expected;
};

QStringList describe(const QList<SourceTaskGroup> &groups)
{
    QStringList described;
    for (const SourceTaskGroup &group : groups)
        described.append(group.sourcePath + QLatin1Char(':') + QString::number(group.jobs.size()));
    return described;
}

} // namespace

TEST(QueueProjection, ProjectsImagesAndJobsIntoTaskGroups)
{
    // The name ends in a plain e followed by a combining acute accent, so a search for the
    // composed É has to match the same name written in decomposed form.
    const QString decomposed = QStringLiteral("/in/cafe\u0301.png");
    // Groups follow image order, and jobs join their group in job order. A blank search shows
    // everything. Matching ignores case, includes parent folder names, and treats regex characters
    // literally. The prompt-only group comes first and is matched by title. Jobs of unlisted
    // sources are dropped, and dotted path spellings merge into one task.
    const QList<ProjectionCase> cases{
        {"nothing", {}, {}, {}, {}},
        {"image without jobs", {"/in/a.png"}, {}, {}, {"/in/a.png:0"}},
        {"jobs in job order, image order kept",
         {"/in/b.png", "/in/a.png"},
         {queueJob("/in/a.png", 0, JobStatus::waiting), queueJob("/in/b.png", 0, JobStatus::waiting),
          queueJob("/in/a.png", 1, JobStatus::waiting)},
         {},
         {"/in/b.png:1", "/in/a.png:2"}},
        {"spaces and newlines show everything", {"/in/a.png", "/in/b.png"}, {}, " \n\t ", {"/in/a.png:0", "/in/b.png:0"}},
        {"a parent folder's name matches every image below it",
         {"/shoot/summer/a.png", "/shoot/winter/b.png"},
         {},
         "SUMMER",
         {"/shoot/summer/a.png:0"}},
        {"prompt-only group comes first", {"/in/a.png"}, {queueJob(promptOnlyGroup, 0, JobStatus::waiting)}, {},
         {promptOnlyGroup + ":1", "/in/a.png:0"}},
        {"prompt-only group stays when its title matches", {"/in/a.png"}, {queueJob(promptOnlyGroup, 0, JobStatus::waiting)},
         "ai-gen", {promptOnlyGroup + ":1"}},
        {"prompt-only group leaves when its title does not match", {"/in/a.png"},
         {queueJob(promptOnlyGroup, 0, JobStatus::waiting)}, "a.png", {"/in/a.png:0"}},
        {"jobs of a source no longer among the inputs are not shown", {"/in/a.png"},
         {queueJob("/in/gone.png", 0, JobStatus::completed)}, {}, {"/in/a.png:0"}},
        {"a restored job with a dotted path lands in its image's task", {"/in/a/x.png"},
         {queueJob("/in/a/./x.png", 0, JobStatus::completed), queueJob("/in/b/../a//x.png", 1, JobStatus::waiting)},
         {},
         {"/in/a/x.png:2"}},
        {"two spellings of one image are one task", {"/in/a.png", "/in/./a.png"}, {}, {}, {"/in/a.png:0"}},
        {"an image listed in a dotted form is standardised", {"/in/./a.png"}, {queueJob("/in/a.png", 0, JobStatus::waiting)},
         {}, {"/in/a.png:1"}},
        {"composed term finds a decomposed name", {decomposed, "/in/cafe.png"}, {}, QStringLiteral("CAF\u00c9"),
         {decomposed + ":0"}},
        {"accents are significant", {decomposed}, {}, "cafe", {}},
        {"regular-expression characters are literal", {"/in/a.png", "/in/.*x.png"}, {}, ".*", {"/in/.*x.png:0"}},
        {"a very long term matches nothing", {"/in/a.png"}, {}, QString(10000, QLatin1Char('a')), {}},
    };
    for (const ProjectionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each search term is trimmed before projection, which is why the whitespace-only term
        // behaves like no search at all.
        const auto groups = QueueProjection::sourceGroups(c.images, c.jobs, QueueProjection::trimmedSearch(c.search), title);
        EXPECT_EQ(describe(groups), c.expected);
        // There is one visible path per projected group.
        EXPECT_EQ(QueueProjection::visibleQueuePaths(groups).size(), c.expected.size());
    }
}

TEST(QueueProjection, GroupStatusFollowsPrecedence)
{
    using S = JobStatus;
    // Generating and waiting outrank failed, failed outranks completed and stopped, and completed
    // outranks stopped. No jobs reads as waiting; all stopped reads as stopped.
    const QList<std::pair<QList<S>, S>> cases{
        {{}, S::waiting},
        {{S::generating, S::failed}, S::generating},
        {{S::waiting, S::failed}, S::waiting},
        {{S::completed, S::failed}, S::failed},
        {{S::completed, S::stopped}, S::completed},
        {{S::failed, S::stopped}, S::failed},
        // Nothing completed: the task was stopped, not done.
        {{S::stopped, S::stopped, S::stopped}, S::stopped},
        {{S::completed}, S::completed},
    };
    for (const auto &[statuses, expected] : cases) {
        QList<ImageJob> jobs;
        for (S status : statuses)
            jobs.append(queueJob("/in/a.png", jobs.size(), status));
        EXPECT_EQ(queueGroupStatus(jobs), expected) << "jobs: " << statuses.size();
    }
}

TEST(QueueProjection, OutputOrderSortsCompletedJobsStablyByIndex)
{
    // Only completed jobs that have an output path count: the failed job and the pathless
    // completed job drop out. The two index-1 results keep their input order, b1 before b2.
    const QList<ImageJob> jobs{
        queueJob("/s", 2, JobStatus::completed, "/out/c"),
        queueJob("/s", 1, JobStatus::completed, "/out/b1"),
        queueJob("/s", 0, JobStatus::failed, "/out/failed"),
        queueJob("/s", 1, JobStatus::completed, "/out/b2"),
        queueJob("/s", 0, JobStatus::completed),
        queueJob("/s", 0, JobStatus::completed, "/out/a"),
    };
    EXPECT_EQ(queueOutputPaths(jobs), QStringList({"/out/a", "/out/b1", "/out/b2", "/out/c"}));
    // Filtering by existence keeps the sorted order.
    EXPECT_EQ(queueExistingOutputPaths(jobs, existingFiles({"/out/c", "/out/b2"})), QStringList({"/out/b2", "/out/c"}));
}

TEST(QueueProjection, PreviewImageIsTheFirstExistingResultOrTheSourceBeforeAnyResult)
{
    const QString source = QStringLiteral("/in/a.png");
    const QList<ImageJob> done{queueJob(source, 1, JobStatus::completed, "/out/1"),
                               queueJob(source, 0, JobStatus::completed, "/out/0")};
    struct Case
    {
        const char *name;
        SourceTaskGroup group;
        QSet<QString> files;
        QString expected;
    };
    // The first existing result wins; if every result is deleted there is no preview rather than
    // the source. The source is used only before any result exists, and the prompt-only group gets
    // none even when its path passes the existence check.
    const QList<Case> cases{
        {"first result in output order", {source, done}, {source, "/out/0", "/out/1"}, "/out/0"},
        {"a deleted first result is skipped", {source, done}, {source, "/out/1"}, "/out/1"},
        {"all results deleted: none, not the source", {source, done}, {source}, {}},
        {"no result yet: the source", {source, {queueJob(source, 0, JobStatus::generating)}}, {source}, source},
        {"no result yet and no source file", {source, {}}, {}, {}},
        {"prompt-only without results", {promptOnlyGroup, {queueJob(promptOnlyGroup, 0, JobStatus::waiting)}}, {promptOnlyGroup}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty expected path stands for an empty QUrl.
        const QUrl expected = c.expected.isEmpty() ? QUrl() : QUrl::fromLocalFile(c.expected);
        EXPECT_EQ(queuePreviewURL(c.group, existingFiles(c.files)), expected);
    }
}

TEST(QueueProjection, MetricsCountJobsAndAnnounceOneRunForAnImageWithoutJobs)
{
    // With no jobs, the third figure takes the passed count, 4. With three jobs it is 3, and the 1
    // and 2 match the one completed and two failed jobs.
    EXPECT_EQ(QueueGroupMetrics::of({"/in/a.png", {}}, 4), (QueueGroupMetrics{JobStatus::waiting, 0, 4, 0}));
    const SourceTaskGroup group{"/in/a.png",
                                {queueJob("/in/a.png", 0, JobStatus::completed), queueJob("/in/a.png", 1, JobStatus::failed),
                                 queueJob("/in/a.png", 2, JobStatus::failed)}};
    EXPECT_EQ(QueueGroupMetrics::of(group, 4), (QueueGroupMetrics{JobStatus::failed, 1, 3, 2}));
}

TEST(QueueProjection, RootGroupsKeepMatchingImagesAndDropEmptyRoots)
{
    // The empty root is dropped, and "/shoot/./b/" standardises to the already-listed /shoot/b, so
    // only two roots remain. "Blue" matches case-insensitively and leaves only the root that holds
    // a match.
    const QList<QueueRootInput> roots{
        {"/shoot/a", {"/shoot/a/red.png", "/shoot/a/blue.png"}},
        {"/shoot/b", {"/shoot/b/green.png"}},
        {"/shoot/empty", {}},
        {"/shoot/./b/", {"/shoot/b/green.png"}},
    };
    EXPECT_EQ(QueueProjection::rootGroups(roots, {}),
              (QList<QueueRootGroup>{{"/shoot/a", {"/shoot/a/red.png", "/shoot/a/blue.png"}},
                                     {"/shoot/b", {"/shoot/b/green.png"}}}));
    EXPECT_EQ(QueueProjection::rootGroups(roots, "Blue"), (QList<QueueRootGroup>{{"/shoot/a", {"/shoot/a/blue.png"}}}));
    EXPECT_TRUE(QueueProjection::rootGroups({}, {}).isEmpty());
}

TEST(QueueProjection, ThumbnailEdgeShrinksWithTheImageCount)
{
    // Up to 4 images give 62, 5 to 10 give 54, 11 to 25 give 46, and 26 or more give 40.
    const QList<std::pair<int, int>> cases{{0, 62}, {4, 62}, {5, 54}, {10, 54}, {11, 46}, {25, 46}, {26, 40}, {2500, 40}};
    for (const auto &[count, edge] : cases)
        EXPECT_EQ(QueueProjection::adaptiveThumbSize(count), edge) << count << " images";
}

TEST(QueueProjection, OnlyRegularFilesReachedWithoutALinkCountAsExisting)
{
    // A regular file, a symbolic link to it, a directory and a FIFO are created, each with a .png
    // name, so only the file type tells them apart.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("a.png");
    QFile(file).open(QIODevice::WriteOnly);
    QFile::link(file, dir.filePath("link.png"));
    QDir(dir.path()).mkdir("folder.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo.png")).constData(), 0600), 0);

    EXPECT_TRUE(isExistingRegularFile(file));
    // The link, the directory, the FIFO and a missing path are all rejected; only the plain file
    // counts as existing.
    for (const char *name : {"link.png", "folder.png", "fifo.png", "missing.png"})
        EXPECT_FALSE(isExistingRegularFile(dir.filePath(name))) << name;
}
