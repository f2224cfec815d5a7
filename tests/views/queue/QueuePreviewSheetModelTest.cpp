/*
 * Checks QueuePreviewSheetModel, a Qt object that joins a FakeQueueEngine, a QueueFeed and
 * QueueDesktopActions to show one task and step through its results. SetUp lists two images, gives
 * a.png two completed results, passes both lists to the feed and refreshes the sheet. QSignalSpy
 * counts change signals so the tests can confirm that a refresh or a result step emits only what
 * actually changed. Key handling, the fallback title for a task with no source, and the spoken
 * description in four languages are covered as well.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "views/common/FakeDesktopActions.h"
#include "views/queue/FakeQueueEngine.h"
#include "views/queue/QueueFeed.h"
#include "views/queue/QueuePreviewSheetModel.h"
#include "views/queue/QueueTestSupport.h"

using namespace lumerant;
using lumerant::test::queueJob;

class QueuePreviewSheetModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // b.png is listed but missing from m_files, so its source counts as gone. The a1.sh result
        // exists but fails the desktop guard.
        m_engine.m_images = {"/in/a.png", "/in/b.png"};
        m_engine.m_jobs = {queueJob("/in/a.png", 0, JobStatus::completed, "/out/a0.png"),
                           queueJob("/in/a.png", 1, JobStatus::completed, "/out/a1.sh")};
        m_feed.setImages(m_engine.m_images);
        m_feed.setJobs(m_engine.m_jobs);
        // The owner refreshes as the sheet opens.
        m_sheet.refresh();
    }

    test::FakeQueueEngine m_engine;
    // The feed's predicate returns true for every path.
    QueueFeed m_feed{[](const QString &) { return true; }};
    QSet<QString> m_files{"/in/a.png", "/out/a0.png", "/out/a1.sh"};
    test::FakeDesktopActions m_desktop;
    // Only the .png result passes the guard.
    QueueDesktopActions m_actions{m_desktop, [](const QString &path) { return path.endsWith(".png"); }};
    // The sheet opens on a.png, checks existence against m_files, and falls back to the given
    // title for tasks that have no source.
    QueuePreviewSheetModel m_sheet{m_engine, m_feed, m_actions, "/in/a.png",
                                   [this](const QString &path) { return m_files.contains(path); }, "AI-generated", AppLanguage::en};
};

TEST_F(QueuePreviewSheetModelTest, ShowsTheTaskAndStepsThroughItsResults)
{
    QSignalSpy counter(&m_sheet, &QueuePreviewSheetModel::resultCounterChanged);
    QSignalSpy title(&m_sheet, &QueuePreviewSheetModel::titleChanged);
    EXPECT_EQ(m_sheet.title(), "a.png");
    EXPECT_EQ(m_sheet.statusKey(), "done");
    EXPECT_EQ(m_sheet.resultCounter(), "1 of 2");
    EXPECT_EQ(m_sheet.currentOutputUrl(), QUrl::fromLocalFile("/out/a0.png"));
    // a0.png opens. After the step to a1.sh, both open and reveal are blocked by the guard, so the
    // desktop records a single call.
    m_sheet.openResult();
    m_sheet.moveResult(1);
    m_sheet.openResult();
    m_sheet.revealResult();
    EXPECT_EQ(m_desktop.calls, QStringList{"open /out/a0.png"});
    EXPECT_EQ(counter.size(), 1);
    m_sheet.refresh();
    EXPECT_EQ(counter.size(), 1) << "a refresh that changes nothing announces nothing";
    EXPECT_EQ(title.size(), 0);
}

TEST_F(QueuePreviewSheetModelTest, ATaskWhoseSourceIsGoneIsNamedLikeThePromptOnlyTask)
{
    // Moving to b.png asks the engine to select it. Because its file is absent, the title falls
    // back to "AI-generated" and the source URL is empty.
    m_sheet.moveTask(1);
    EXPECT_EQ(m_engine.m_calls, QStringList{"select /in/b.png"});
    EXPECT_EQ(m_sheet.title(), "AI-generated");
    EXPECT_EQ(m_sheet.sourceUrl(), QUrl());
    EXPECT_EQ(m_sheet.resultCounter(), "0 of 0");
    EXPECT_TRUE(m_sheet.focused());

    // Jobs published while the sheet is open appear at the next refresh.
    m_engine.m_jobs.append(queueJob("/in/b.png", 0, JobStatus::completed, "/out/b0.png"));
    // The new result must also exist in m_files to be counted.
    m_files.insert("/out/b0.png");
    m_sheet.refresh();
    EXPECT_EQ(m_sheet.resultCounter(), "1 of 1");
}

TEST_F(QueuePreviewSheetModelTest, ArrowKeysStepTasksAndResults)
{
    // The four arrows step results and tasks and report that they were handled. Escape and
    // PageDown return false and are left to the caller.
    EXPECT_TRUE(m_sheet.handleKey(Qt::Key_Right));
    EXPECT_EQ(m_sheet.resultCounter(), "2 of 2");
    EXPECT_TRUE(m_sheet.handleKey(Qt::Key_Left));
    EXPECT_EQ(m_sheet.resultCounter(), "1 of 2");
    EXPECT_TRUE(m_sheet.handleKey(Qt::Key_Down));
    EXPECT_EQ(m_sheet.taskCounter(), "2 of 2");
    EXPECT_TRUE(m_sheet.handleKey(Qt::Key_Up));
    EXPECT_EQ(m_sheet.taskCounter(), "1 of 2");
    EXPECT_FALSE(m_sheet.handleKey(Qt::Key_Escape));
    EXPECT_FALSE(m_sheet.handleKey(Qt::Key_PageDown));
}

// Only the focused pictures' description changes as the arrows step, so it carries the task's
// place too, written in each language's order.
TEST_F(QueuePreviewSheetModelTest, EachTaskStepIsToldWithTheTasksNameAndPlace)
{
    // With b.png present, the second task is named by its file name instead of the fallback title.
    m_files.insert("/in/b.png");
    const struct
    {
        AppLanguage language;
        const char *first;
        const char *second;
    } rows[] = {
        {AppLanguage::en, "a.png, 1 of 2", "b.png, 2 of 2"},
        {AppLanguage::ko, "a.png, 2개 중 1번째", "b.png, 2개 중 2번째"},
        {AppLanguage::zhHans, "a.png，第 1 张，共 2 张", "b.png，第 2 张，共 2 张"},
        {AppLanguage::ja, "a.png、2件中1件目", "b.png、2件中2件目"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(static_cast<int>(row.language));
        // A fresh sheet per language, so the spy counts only that language's signals.
        QueuePreviewSheetModel sheet{m_engine, m_feed, m_actions, "/in/a.png",
                                     [this](const QString &path) { return m_files.contains(path); }, "AI-generated", row.language};
        QSignalSpy spoken(&sheet, &QueuePreviewSheetModel::spokenTaskChanged);
        EXPECT_EQ(sheet.spokenTask(), QString::fromUtf8(row.first));
        sheet.handleKey(Qt::Key_Down);
        EXPECT_EQ(sheet.spokenTask(), QString::fromUtf8(row.second));
        sheet.handleKey(Qt::Key_Right);
        // Only the Down step emitted spokenTaskChanged; the Right step did not.
        EXPECT_EQ(spoken.size(), 1) << "a step between results leaves the task's words alone";
    }
}
