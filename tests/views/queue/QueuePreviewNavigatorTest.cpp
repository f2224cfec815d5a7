/*
 * Checks QueuePreviewNavigator, which steps a preview through the queue's listed tasks and through
 * each task's results. The fixture constructs a navigator with an existence check over m_files and
 * a selection callback that appends to m_selected, then feeds it the listed tasks and jobs through
 * setInputs. Tests step tasks and results, edit the inputs or delete files, and check the
 * counters, the clamped result index, the status and which sources were selected.
 */
#include <gtest/gtest.h>

#include "views/queue/QueuePreviewNavigator.h"
#include "views/queue/QueueTestSupport.h"

using namespace lumerant;
using lumerant::test::queueJob;

namespace {

const QString promptOnlyTask = ImageJob::promptOnlySourcePath;

} // namespace

// The tasks as the queue lists them (the prompt-only task first), and a task whose results a test
// may delete.
class QueuePreviewNavigatorTest : public ::testing::Test
{
protected:
    // Starts on the given source, then receives the current rows and jobs before any step; later
    // tests call setInputs again after changing the fixture data.
    QueuePreviewNavigator make(const QString &source)
    {
        QueuePreviewNavigator navigator(
            source, [this](const QString &path) { return m_files.contains(path); },
            [this](const QString &path) { m_selected.append(path); });
        navigator.setInputs(m_listed, m_jobs);
        return navigator;
    }

    // The prompt-only task is listed first, followed by three images; c.png has no jobs and no
    // file in m_files.
    QStringList m_listed{promptOnlyTask, "/in/a.png", "/in/b.png", "/in/c.png"};
    // b.png's results are deliberately out of index order so the tests can see them sorted by
    // outputIndex; the prompt-only job is still generating and has no output.
    QList<ImageJob> m_jobs{
        queueJob("/in/b.png", 2, JobStatus::completed, "/out/b2"),
        queueJob("/in/b.png", 0, JobStatus::completed, "/out/b0"),
        queueJob("/in/b.png", 1, JobStatus::completed, "/out/b1"),
        queueJob("/in/b.png", 3, JobStatus::completed, "/out/b3"),
        queueJob("/in/b.png", 4, JobStatus::completed, "/out/b4"),
        queueJob(promptOnlyTask, 0, JobStatus::generating),
    };
    QSet<QString> m_files{"/in/a.png", "/in/b.png", "/out/b0", "/out/b1", "/out/b2", "/out/b3", "/out/b4"};
    QStringList m_selected;
};

// Up and down move through the queue's rows as they stand, so the counter is the row's place.
TEST_F(QueuePreviewNavigatorTest, TasksAreTheQueuesRowsInItsOrder)
{
    // The dotted spelling is standardised to the listed /in/a.png, which puts the task in the
    // second of four rows.
    QueuePreviewNavigator navigator = make("/in/./a.png");
    EXPECT_EQ(navigator.taskPaths(), m_listed);
    EXPECT_EQ(navigator.taskCounter(AppLanguage::en), "2 of 4");

    navigator.moveTask(-1);
    EXPECT_EQ(navigator.currentSourcePath(), promptOnlyTask);
    EXPECT_EQ(navigator.taskCounter(AppLanguage::en), "1 of 4");
    EXPECT_FALSE(navigator.canMoveTask(-1));
    // The prompt-only task has no source path; its status comes from its generating job.
    EXPECT_FALSE(navigator.sourcePath());
    EXPECT_EQ(navigator.status(), JobStatus::generating);
    EXPECT_TRUE(navigator.isFocused());
    // The prompt-only task is never the engine's selected source.
    EXPECT_EQ(m_selected, QStringList());

    navigator.moveTask(1);
    navigator.moveTask(1);
    EXPECT_EQ(navigator.currentSourcePath(), "/in/b.png");
    // The outputs come back in index order 0 to 4, not in the order the jobs were given.
    EXPECT_EQ(navigator.outputPaths(), QStringList({"/out/b0", "/out/b1", "/out/b2", "/out/b3", "/out/b4"}));
    navigator.moveTask(1);
    EXPECT_EQ(navigator.taskCounter(AppLanguage::en), "4 of 4");
    EXPECT_FALSE(navigator.canMoveTask(1));
    // Construction selected nothing. Each step onto an image task selected it, including c.png,
    // whose file does not exist.
    EXPECT_EQ(m_selected, QStringList({"/in/a.png", "/in/b.png", "/in/c.png"}));
}

TEST_F(QueuePreviewNavigatorTest, StepPastAnEndKeepsTheTaskButReturnsToTheFirstResult)
{
    QueuePreviewNavigator navigator = make("/in/b.png");
    navigator.moveResult(1);
    navigator.moveResult(1);
    EXPECT_EQ(navigator.resultCounter(AppLanguage::en), "3 of 5");
    // Starting from index 2, a step of 10 clamps to the last index, 4.
    navigator.moveResult(10);
    EXPECT_EQ(navigator.resultIndex(), 4);
    EXPECT_FALSE(navigator.canMoveResult(1));

    // The listing shrinks to b.png alone and the prompt-only job is dropped. A step back from the
    // only row stays on b.png, resets to the first result and selects b.png again.
    m_listed = {"/in/b.png"};
    m_jobs.removeLast();
    navigator.setInputs(m_listed, m_jobs);
    navigator.moveTask(-1);
    EXPECT_EQ(navigator.currentSourcePath(), "/in/b.png");
    EXPECT_EQ(navigator.resultIndex(), 0);
    EXPECT_EQ(navigator.currentOutputPath(), "/out/b0");
    EXPECT_EQ(m_selected, QStringList{"/in/b.png"});
}

TEST_F(QueuePreviewNavigatorTest, DeletedResultsDropOutAndTheShownResultIsClamped)
{
    QueuePreviewNavigator navigator = make("/in/b.png");
    // One step of 4 from index 0 lands on b4. After its file is deleted and the navigator
    // refreshed, the index clamps from 4 to 3.
    navigator.moveResult(4);
    EXPECT_EQ(navigator.currentOutputPath(), "/out/b4");
    m_files.remove("/out/b4");
    navigator.refresh();
    EXPECT_EQ(navigator.resultIndex(), 3);
    EXPECT_EQ(navigator.resultCounter(AppLanguage::en), "4 of 4");

    // A result completed later with a smaller index goes before the shown one.
    m_jobs[1].outputIndex = 9;
    navigator.setInputs(m_listed, m_jobs);
    // With index 9, b0 now sorts after b3.
    EXPECT_EQ(navigator.outputPaths(), QStringList({"/out/b1", "/out/b2", "/out/b3", "/out/b0"}));
}

TEST_F(QueuePreviewNavigatorTest, ATaskWithoutResultsOrSourceShowsNothingToStep)
{
    // c.png has no jobs and no file: the counter reads 0 of 0, no output or source is given, the
    // status is waiting, and a result step does not focus the preview.
    QueuePreviewNavigator navigator = make("/in/c.png");
    EXPECT_EQ(navigator.resultCounter(AppLanguage::en), "0 of 0");
    EXPECT_FALSE(navigator.canMoveResult(-1) || navigator.canMoveResult(1));
    EXPECT_FALSE(navigator.currentOutputPath());
    EXPECT_FALSE(navigator.sourcePath());
    EXPECT_EQ(navigator.status(), JobStatus::waiting);
    navigator.moveResult(1);
    EXPECT_FALSE(navigator.isFocused());
}

// Removed from the queue, or hidden by its search: the task stays shown with its results, but the
// counter claims no row for it, and a step lands on the first listed task.
TEST_F(QueuePreviewNavigatorTest, ATaskTheQueueDoesNotListHasNoPlace)
{
    // b.png is still shown but no longer listed, so taskPlace has no index and the counter shows
    // an en dash. Only a forward step is possible, and it lands on the first listed row, a.png.
    QueuePreviewNavigator navigator = make("/in/b.png");
    m_listed = {"/in/a.png", "/in/c.png"};
    navigator.setInputs(m_listed, m_jobs);
    EXPECT_EQ(navigator.taskPaths(), m_listed);
    EXPECT_FALSE(navigator.taskPlace().index);
    EXPECT_EQ(navigator.taskCounter(AppLanguage::en), "– of 2");
    EXPECT_FALSE(navigator.canMoveTask(-1));
    EXPECT_TRUE(navigator.canMoveTask(1));
    EXPECT_EQ(navigator.resultCounter(AppLanguage::en), "1 of 5");
    navigator.moveTask(1);
    EXPECT_EQ(navigator.currentSourcePath(), "/in/a.png");
    EXPECT_EQ(navigator.taskCounter(AppLanguage::en), "1 of 2");
}
