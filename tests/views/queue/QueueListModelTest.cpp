/*
 * Checks QueueFeed and QueueListModel. The feed projects images, roots and jobs into two models:
 * groups, one row per source with the prompt-only task first, and sections, each root's header
 * followed by its tasks. QAbstractItemModelTester and signal spies show that job changes,
 * searches, selection and language changes are delivered as targeted dataChanged, insert and
 * remove signals, never as resets. Preview files are checked by a function passed in at
 * construction; counting its calls and the thread it runs on shows that checks happen only once a
 * preview is asked for, off the GUI thread, and once per answer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "views/queue/QueueFeed.h"
#include "views/queue/QueueTestSupport.h"

using namespace lumerant;
using lumerant::test::queueJob;

namespace {

// The marker path the prompt-only task uses as its source.
const QString prompt = ImageJob::promptOnlySourcePath;

// Reads one role of every row as text, so numeric roles compare as strings such as "2".
QStringList column(const QueueListModel &model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.data(model.index(row), role).toString());
    return values;
}

QList<QueueListModel::RowKind> kinds(const QueueListModel &model)
{
    QList<QueueListModel::RowKind> values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(QueueListModel::RowKind(model.data(model.index(row), QueueListModel::KindRole).toInt()));
    return values;
}

constexpr auto header = QueueListModel::RowKind::RootHeader;
constexpr auto task = QueueListModel::RowKind::Task;

// Watches a model for resets and checks every signal it sends against its contents.
struct ModelWatch
{
    // Fatal mode stops the test at the first signal that does not match the model's contents.
    explicit ModelWatch(QueueListModel *model)
        : tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal)
        , resets(model, &QAbstractItemModel::modelReset)
        , changes(model, &QAbstractItemModel::dataChanged)
        , inserts(model, &QAbstractItemModel::rowsInserted)
        , removals(model, &QAbstractItemModel::rowsRemoved)
    {
    }

    QAbstractItemModelTester tester;
    QSignalSpy resets;
    QSignalSpy changes;
    QSignalSpy inserts;
    QSignalSpy removals;
};

} // namespace

// Two roots, /shoot/a nested in /shoot, with three images and the prompt-only task; every file
// check is counted.
class QueueFeedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // English sets the prompt-only title to "AI-generated".
        m_feed.setLanguage(AppLanguage::en);
        m_feed.setPerImage(2);
        m_feed.setImages(m_images);
        // /shoot lists all three images and /shoot/a lists the two under it, so red and blue
        // appear in both sections.
        m_feed.setRoots({{"/shoot", m_images}, {"/shoot/a", {"/shoot/a/red.png", "/shoot/a/blue.png"}}});
        m_feed.setJobs(m_jobs);
    }

    QStringList m_images{"/shoot/a/red.png", "/shoot/a/blue.png", "/shoot/green.png"};
    // The "./" path is expected to merge into red.png's group, giving red.png two jobs, #0 and #1.
    QList<ImageJob> m_jobs{
        queueJob("/shoot/a/./red.png", 0, JobStatus::generating),
        queueJob("/shoot/a/red.png", 1, JobStatus::waiting),
        queueJob("/shoot/green.png", 0, JobStatus::completed, "/out/green-0.png"),
        queueJob(prompt, 0, JobStatus::waiting),
    };
    std::atomic<int> m_fileChecks = 0;
    // Every file check succeeds and is counted, so the count shows when and how often previews are
    // checked.
    QueueFeed m_feed{[this](const QString &) {
        ++m_fileChecks;
        return true;
    }};
};

TEST_F(QueueFeedTest, ProjectsGroupsAndRootSections)
{
    EXPECT_EQ(column(*m_feed.groups(), QueueListModel::SourcePathRole),
              QStringList({prompt, "/shoot/a/red.png", "/shoot/a/blue.png", "/shoot/green.png"}));
    EXPECT_EQ(column(*m_feed.groups(), QueueListModel::TitleRole),
              QStringList({"AI-generated", "red.png", "blue.png", "green.png"}));
    EXPECT_EQ(column(*m_feed.groups(), QueueListModel::ExpectedCountRole), QStringList({"1", "2", "2", "1"}));
    // The nested root shows its images again; the prompt-only task has no section.
    EXPECT_EQ(kinds(*m_feed.sections()), QList({header, task, task, task, header, task, task}));
    // The first header counts the three images of /shoot.
    EXPECT_EQ(column(*m_feed.sections(), QueueListModel::ImageCountRole).first(), "3");
    // Four visible paths: the three images and the prompt-only task.
    EXPECT_EQ(m_feed.visibleQueuePaths().size(), 4);
    EXPECT_EQ(m_feed.adaptiveThumbSize(), 62);
    // Nothing has asked for a preview yet, so no file was checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_fileChecks, 0);
    // Reading a preview returns green's output at once; the one file check for it follows later.
    EXPECT_EQ(m_feed.groups()->data(m_feed.groups()->index(3), QueueListModel::PreviewUrlRole).toUrl(),
              QUrl::fromLocalFile("/out/green-0.png"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_fileChecks == 1; }));
}

// A screen reader tells where a row stands among the list's rows of its kind: a task among the
// tasks, a folder's header among the headers. A search that takes rows away moves the places of the
// rows after them, and says so; another language words every place anew.
TEST_F(QueueFeedTest, RowsTellTheirPlaceAmongTheRowsOfTheirKind)
{
    EXPECT_EQ(column(*m_feed.groups(), QueueListModel::PositionRole), QStringList({"1 of 4", "2 of 4", "3 of 4", "4 of 4"}));
    // Headers, then tasks: header, three tasks, header, two tasks.
    EXPECT_EQ(column(*m_feed.sections(), QueueListModel::PositionRole),
              QStringList({"1 of 2", "1 of 5", "2 of 5", "3 of 5", "2 of 2", "4 of 5", "5 of 5"}));

    ModelWatch sections(m_feed.sections());
    // "blue" leaves one task under each root, so each header and each task reads "1 of 2" or "2 of
    // 2" among its kind.
    m_feed.setSearch("blue");
    ASSERT_EQ(kinds(*m_feed.sections()), QList({header, task, header, task}));
    EXPECT_EQ(column(*m_feed.sections(), QueueListModel::PositionRole), QStringList({"1 of 2", "1 of 2", "2 of 2", "2 of 2"}));
    // True when one dataChanged covers rows 0 to 3 and names PositionRole, so every place is
    // re-announced together.
    const auto announcesEveryPlace = [&sections] {
        return std::ranges::any_of(sections.changes, [](const QList<QVariant> &change) {
            return change.at(0).toModelIndex().row() == 0 && change.at(1).toModelIndex().row() == 3
                   && change.at(2).value<QList<int>>().contains(QueueListModel::PositionRole);
        });
    };
    EXPECT_TRUE(announcesEveryPlace());

    sections.changes.clear();
    m_feed.setLanguage(AppLanguage::ja);
    EXPECT_EQ(column(*m_feed.sections(), QueueListModel::PositionRole),
              QStringList({"2件中1件目", "2件中1件目", "2件中2件目", "2件中2件目"}));
    EXPECT_TRUE(announcesEveryPlace());
}

// A scroll through thousands of cards must not wait on the disk: the files are looked at on a pool
// thread, a card shows its first candidate until then, and one whose file is gone is corrected.
TEST(QueueListModel, PreviewFilesAreLookedAtOffTheGuiThread)
{
    // Shared through a pointer so the check function, which runs on a pool thread, holds the set
    // and the counters itself.
    struct Files
    {
        QMutex mutex;
        QSet<QString> existing{"/out/a-1.png", "/shoot/b.png"};
        std::atomic<int> checks = 0;
        std::atomic<int> onGuiThread = 0;
    };
    const auto files = std::make_shared<Files>();
    QueueFeed feed{[files, gui = QThread::currentThread()](const QString &path) {
        ++files->checks;
        files->onGuiThread += QThread::currentThread() == gui;
        const QMutexLocker lock(&files->mutex);
        return files->existing.contains(path);
    }};
    feed.setImages({"/shoot/a.png", "/shoot/b.png", "/shoot/c.png"});
    // a.png has two completed jobs. The unchecked preview is a-0.png, but only a-1.png exists on
    // disk.
    feed.setJobs({queueJob("/shoot/a.png", 1, JobStatus::completed, "/out/a-1.png"),
                  queueJob("/shoot/a.png", 0, JobStatus::completed, "/out/a-0.png")});
    QueueListModel &model = *feed.groups();
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    const auto previews = [&model] {
        QStringList paths;
        for (int row = 0; row < model.rowCount(); ++row)
            paths.append(model.data(model.index(row), QueueListModel::PreviewUrlRole).toUrl().toLocalFile());
        return paths;
    };
    EXPECT_EQ(previews(), QStringList({"/out/a-0.png", "/shoot/b.png", "/shoot/c.png"}));
    EXPECT_EQ(files->checks, 0);

    // a-0.png is missing, so row 0 falls back to a-1.png; b.png exists; c.png is missing, so its
    // preview becomes empty.
    const QStringList checked{"/out/a-1.png", "/shoot/b.png", ""};
    ASSERT_TRUE(QTest::qWaitFor([&] { return previews() == checked; }));
    EXPECT_EQ(files->onGuiThread, 0);
    // Only the rows whose preview turned out otherwise are announced.
    QSet<int> announced;
    for (const QList<QVariant> &change : std::as_const(changes))
        announced.insert(change.first().toModelIndex().row());
    // Row 1 kept its first candidate, so only rows 0 and 2 were announced.
    EXPECT_EQ(announced, QSet<int>({0, 2}));
    // A known answer is not looked up again.
    const int checks = files->checks;
    QCoreApplication::processEvents();
    EXPECT_EQ(previews(), checked);
    EXPECT_EQ(files->checks, checks);

    // Back in the app after the files changed: every row is read again, its last answer until the
    // new look ends.
    {
        const QMutexLocker lock(&files->mutex);
        files->existing = {"/out/a-0.png"};
    }
    changes.clear();
    // A recheck sends one dataChanged at once and keeps the old answers until the new checks
    // finish. Then only a-0.png exists, so b and c turn empty.
    model.recheckFiles();
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(previews(), checked);
    EXPECT_TRUE(QTest::qWaitFor([&] { return previews() == QStringList({"/out/a-0.png", "", ""}); }));
    EXPECT_EQ(files->onGuiThread, 0);
}

TEST_F(QueueFeedTest, OneJobChangeReachesOnlyItsRows)
{
    ModelWatch groups(m_feed.groups());
    ModelWatch sections(m_feed.sections());
    // Red's job #0 fails with "quota".
    ImageJob changed = m_jobs.at(0);
    changed.status = JobStatus::failed;
    changed.error = "quota";
    m_feed.jobChanged(changed);

    ASSERT_EQ(groups.changes.size(), 1);
    // Row 1 is red.png, since the prompt-only task holds row 0.
    EXPECT_EQ(groups.changes.first().first().toModelIndex().row(), 1);
    // red.png stands under both roots.
    EXPECT_EQ(sections.changes.size(), 2);
    EXPECT_EQ(groups.resets.size() + sections.resets.size() + groups.inserts.size() + groups.removals.size(), 0);
    // The status key stays "waiting" because red's other job is still waiting. The error line is
    // prefixed with the job's index, #0.
    EXPECT_EQ(m_feed.groups()->data(m_feed.groups()->index(1), QueueListModel::StatusKeyRole), "waiting");
    EXPECT_EQ(m_feed.groups()->data(m_feed.groups()->index(1), QueueListModel::ErrorLinesRole).toStringList(),
              QStringList{"#0: quota"});
    EXPECT_EQ(m_feed.sourceGroups().at(1).jobs.first().status, JobStatus::failed);

    // A later projection starts from the changed job too.
    m_feed.setSearch("red");
    EXPECT_EQ(m_feed.groups()->data(m_feed.groups()->index(0), QueueListModel::ErrorLinesRole).toStringList(),
              QStringList{"#0: quota"});
}

TEST_F(QueueFeedTest, NewJobsAndSearchesChangeRowsWithoutAReset)
{
    ModelWatch groups(m_feed.groups());
    ModelWatch sections(m_feed.sections());
    // blue had no jobs and showed the per-image 2. With one job its expected count becomes 1.
    m_feed.jobChanged(queueJob("/shoot/a/blue.png", 0, JobStatus::waiting));
    EXPECT_EQ(m_feed.groups()->data(m_feed.groups()->index(2), QueueListModel::StatusKeyRole), "waiting");
    EXPECT_EQ(m_feed.groups()->data(m_feed.groups()->index(2), QueueListModel::ExpectedCountRole), 1);

    // The search is trimmed and matched regardless of case.
    m_feed.setSearch("  BLUE ");
    EXPECT_EQ(column(*m_feed.groups(), QueueListModel::SourcePathRole), QStringList{"/shoot/a/blue.png"});
    EXPECT_EQ(kinds(*m_feed.sections()), QList({header, task, header, task}));
    m_feed.setSearch({});
    EXPECT_EQ(m_feed.groups()->rowCount(), 4);
    EXPECT_EQ(groups.resets.size() + sections.resets.size(), 0);
    // Narrowing the search removed rows, and widening it restored all four without a reset.
    EXPECT_GT(groups.removals.size(), 0);
}

TEST_F(QueueFeedTest, CollapsedRootsKeepTheirHeaders)
{
    // The trailing slash is dropped. The collapsed /shoot keeps its header but none of its tasks;
    // /shoot/a stays open.
    m_feed.setCollapsedRoots({"/shoot/"});
    EXPECT_EQ(kinds(*m_feed.sections()), QList({header, header, task, task}));
    EXPECT_EQ(column(*m_feed.sections(), QueueListModel::RootPathRole).first(), "/shoot");
}

TEST(QueueListModel, AnyNewRowListIsReachedByRemovalsInsertionsAndMoves)
{
    // 300 seeded rounds of shuffled subsets of 12 rows, of any size from 0 to 12, some with a
    // completed job. After each setRows the rows must equal the input, and no round may reset.
    QueueListModel model([](const QString &) { return false; });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    std::mt19937 random(7);
    QList<QueueListRow> all;
    for (int i = 0; i < 12; ++i)
        all.append({QueueListRow::Kind::task, {}, {QStringLiteral("/in/%1.png").arg(i), {}}, {}, false});

    for (int round = 0; round < 300; ++round) {
        QList<QueueListRow> rows = all;
        std::shuffle(rows.begin(), rows.end(), random);
        rows.resize(random() % (rows.size() + 1));
        for (QueueListRow &row : rows) {
            if (random() % 3 == 0)
                row.group.jobs = {queueJob(row.group.sourcePath, 0, JobStatus::completed)};
        }
        model.setRows(rows);
        ASSERT_EQ(model.rows(), rows) << "round " << round;
    }
    EXPECT_EQ(resets.size(), 0);
}

TEST_F(QueueFeedTest, SelectionAndTheSelectedSourceAnnounceOnlyTheRowsTheyTouch)
{
    QueueListModel &sections = *m_feed.sections();
    ModelWatch groups(m_feed.groups());
    // "./" is cleaned, so red's row 1 is selected with exactly one dataChanged.
    m_feed.setSelection({"/shoot/a/./red.png"});
    // The one toggled row of the flat list.
    ASSERT_EQ(groups.changes.size(), 1);
    EXPECT_EQ(groups.changes.first().first().toModelIndex().row(), 1);
    EXPECT_TRUE(m_feed.groups()->data(m_feed.groups()->index(1), QueueListModel::SelectedRole).toBool());

    // Sections: /shoot (rows 0-3) and /shoot/a (rows 4-6).
    m_feed.setSelection({"/shoot/a/red.png", "/shoot/a/blue.png"});
    EXPECT_FALSE(sections.data(sections.index(0), QueueListModel::SelectedRole).toBool());
    EXPECT_TRUE(sections.data(sections.index(4), QueueListModel::SelectedRole).toBool());

    groups.changes.clear();
    m_feed.setSelectedSource(QString("/shoot/green.png"));
    m_feed.setSelectedSource(QString("/shoot/a/red.png"));
    // Three changes: green gains the highlight, then green loses it and red gains it.
    EXPECT_EQ(groups.changes.size(), 3);
    EXPECT_TRUE(m_feed.groups()->data(m_feed.groups()->index(1), QueueListModel::HighlightedRole).toBool());
    EXPECT_FALSE(m_feed.groups()->data(m_feed.groups()->index(3), QueueListModel::HighlightedRole).toBool());
    EXPECT_EQ(groups.resets.size(), 0);
}

// A damaged snapshot can bring two jobs with one identifier; the rows must still show each job.
TEST_F(QueueFeedTest, JobsSharingAnIdentifierAreShownAsTheyAre)
{
    // twin is the index in m_jobs of the job given job 0's id: 1 is red's second job, 2 is green's
    // job.
    struct Row
    {
        const char *name;
        qsizetype twin;
    };
    for (const Row &row : {Row{"same source", 1}, Row{"another source", 2}}) {
        SCOPED_TRACE(row.name);
        QList<ImageJob> jobs = m_jobs;
        jobs[0].status = JobStatus::waiting;
        jobs[row.twin].id = jobs[0].id;
        jobs[row.twin].status = JobStatus::waiting;
        m_feed.setJobs(jobs);
        jobs[0].status = JobStatus::completed;
        jobs[0].outputPath = "/out/red-0.png";
        // setJobs with duplicate ids, then applyJobs completing job 0. The expected statuses come
        // from QueueProjection built directly on the same jobs.
        m_feed.applyJobs(jobs);

        QList<JobStatus> shown;
        QList<JobStatus> expected;
        for (const SourceTaskGroup &group : m_feed.sourceGroups()) {
            for (const ImageJob &job : group.jobs)
                shown.append(job.status);
        }
        for (const SourceTaskGroup &group : QueueProjection::sourceGroups(m_images, QueueProjection::jobsBySource(jobs), {}, "AI-generated")) {
            for (const ImageJob &job : group.jobs)
                expected.append(job.status);
        }
        EXPECT_EQ(shown, expected);
        // red.png shows one done job, whichever twin shares its id.
        EXPECT_EQ(m_feed.groups()->data(m_feed.groups()->index(1), QueueListModel::DoneCountRole).toInt(), 1);
    }
}
