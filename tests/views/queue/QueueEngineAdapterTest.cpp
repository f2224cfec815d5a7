/*
 * Runs BatchQueueEngine and the workspace's QueueViewModel over a real engine from
 * WorkspaceFixture, which opens a product-model workspace before each test. The first test loads a
 * folder and a single file and reads queueRoots back, waiting for each scan to finish before the
 * next load. The second feeds jobs through setJobs and counts signals on the groups model, to show
 * that a job's status change edits its row in place rather than rebuilding the list.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QFileInfo>

#include "views/queue/BatchQueueEngine.h"
#include "views/queue/QueueViewModel.h"
#include "views/workspace/WorkspaceTestSupport.h"

namespace lumerant::test {
namespace {

// The queue over a real engine: what it reads and what a drop counts as taken.
class QueueEngineAdapter : public WorkspaceFixture
{
protected:
    void SetUp() override { open(LumerantWorkflow::productModel); }
};

TEST_F(QueueEngineAdapter, RootsHoldTheirImagesAndADropCountsOnlyWhatTheEngineTook)
{
    BatchQueueEngine queue(*m_engine);
    // The folder URL is the parent directory of shoot/a.png. b.png is created before that folder
    // is loaded, so it is scanned too.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(image(QStringLiteral("shoot/a.png")).toLocalFile()).path());
    image(QStringLiteral("shoot/b.png"));
    const QUrl single = image(QStringLiteral("single.png"));
    image(QStringLiteral("notes.txt"));

    // loadItems returns the number of inputs the engine took. waitForScan lets the next load see
    // the scanned result.
    EXPECT_EQ(queue.loadItems({folder}), 1);
    ASSERT_TRUE(waitForScan(*m_engine));
    EXPECT_EQ(queue.loadItems({single}), 1);
    ASSERT_TRUE(waitForScan(*m_engine));
    // The same inputs again, and a file that is no image, give the engine nothing new.
    EXPECT_EQ(queue.loadItems({folder, single}), 0);
    EXPECT_EQ(queue.loadItems({QUrl::fromLocalFile(sourcesPath() + QStringLiteral("/notes.txt"))}), 0);
    ASSERT_TRUE(waitForScan(*m_engine));

    // Two roots: the sources directory holding single.png comes first, then the shoot folder with
    // a.png and b.png.
    const QList<QueueRootInput> roots = queue.queueRoots();
    ASSERT_EQ(roots.size(), 2);
    EXPECT_EQ(roots.at(0).root, sourcesPath());
    EXPECT_EQ(roots.at(0).images, QStringList{single.toLocalFile()});
    EXPECT_EQ(roots.at(1).root, folder.toLocalFile());
    EXPECT_EQ(roots.at(1).images, (QStringList{sourcesPath() + QStringLiteral("/shoot/a.png"),
                                               sourcesPath() + QStringLiteral("/shoot/b.png")}));

    setRunning(true);
    // During a run a drop takes nothing, even a new image.
    EXPECT_EQ(queue.loadItems({image(QStringLiteral("late.png"))}), 0);
    setRunning(false);
}

TEST_F(QueueEngineAdapter, TheWorkspaceQueueFollowsTheEngineAndAJobsChangeKeepsItsRows)
{
    const QList<QUrl> images = loadImages({QStringLiteral("a.png"), QStringLiteral("b.png")});
    const QString a = images.at(0).toLocalFile();
    QueueViewModel &queue = m_workspace->queue();
    // Two loaded images give two groups shown as root sections.
    EXPECT_EQ(queue.groupCount(), 2);
    EXPECT_EQ(queue.jobListKind(), QueueViewModel::JobListKind::RootSections);

    ImageJob job = makeJob(a);
    setJobs({job, makeJob(images.at(1).toLocalFile())});
    QAbstractItemModel *rows = queue.groups();
    // structural counts resets, removals, insertions and moves; any of these would mean the rows
    // were rebuilt.
    int structural = 0;
    int changed = 0;
    const auto count = [&structural] { ++structural; };
    QObject::connect(rows, &QAbstractItemModel::modelReset, count);
    QObject::connect(rows, &QAbstractItemModel::rowsRemoved, count);
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, count);
    QObject::connect(rows, &QAbstractItemModel::rowsMoved, count);
    QObject::connect(rows, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });

    // A status change alone must cause no structural signal and exactly one dataChanged, after
    // which row 0 reads "generating".
    job.status = JobStatus::generating;
    setJobs({job, m_engine->jobs().at(1)});
    EXPECT_EQ(structural, 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(rows->data(rows->index(0, 0), QueueListModel::StatusRole).toString(), "generating");

    m_engine->selectSource(images.at(1));
    // Selecting the second image in the engine highlights row 1 of the workspace queue.
    EXPECT_TRUE(rows->data(rows->index(1, 0), QueueListModel::HighlightedRole).toBool());
    setRunning(true);
    EXPECT_FALSE(queue.canEdit());
    setRunning(false);
}

} // namespace
} // namespace lumerant::test
