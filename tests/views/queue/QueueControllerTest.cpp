/*
 * Checks QueueController through the one-line log FakeQueueEngine keeps of each call it receives,
 * and through the WorkspaceViewState the controller leaves behind. The fake refuses nothing, so
 * each test sets its running, free-mode and inputs-taken fields first; a skipped action then shows
 * as a missing log line. A new controller is built for each call from the same fixture members, so
 * anything carried from one call to the next lives only in m_engine, m_state or m_desktop.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "views/common/FakeDesktopActions.h"
#include "views/queue/FakeQueueEngine.h"
#include "views/queue/QueueController.h"

using namespace lumerant;

class QueueControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two images under the single root /in. Later tests reveal /in/a.png and expect
        // /etc/passwd to be refused because it is not one of these images.
        m_engine.m_images = {"/in/a.png", "/in/b.png"};
        m_engine.m_roots = {{"/in", m_engine.m_images}};
    }

    // Returns a new controller by value on every call, so no test can rely on state held inside a
    // controller between calls.
    QueueController controller(LumerantWorkflow workflow = LumerantWorkflow::productModel)
    {
        return QueueController(m_engine, m_state, m_actions, workflow);
    }

    test::FakeQueueEngine m_engine;
    WorkspaceViewState m_state;
    test::FakeDesktopActions m_desktop;
    // This result guard refuses every path, so the only calls that can reach m_desktop here are
    // source reveals and root-folder opens.
    QueueDesktopActions m_actions{m_desktop, [](const QString &) { return false; }};
};

TEST_F(QueueControllerTest, ClearingTheBatchClearsTheEngineThenSelectionAndSearchButKeepsSelectionMode)
{
    m_state.setSelectionMode(true);
    m_state.setSelectedQueuePaths({"/in/a.png"});
    m_state.setQueueSearch("a");
    // While a run is on, clearBatch must reach neither the engine nor the view state: the log
    // stays empty and the search is still "a".
    m_engine.m_running = true;
    controller().clearBatch();
    EXPECT_TRUE(m_engine.m_calls.isEmpty());
    EXPECT_EQ(m_state.queueSearch(), "a");

    m_engine.m_running = false;
    // Once the run ends, the engine logs "clear", and then the selection and the search are
    // emptied while selection mode is kept.
    controller().clearBatch();
    EXPECT_EQ(m_engine.m_calls, QStringList{"clear"});
    EXPECT_TRUE(m_state.selectedQueuePaths().isEmpty());
    EXPECT_TRUE(m_state.queueSearch().isEmpty());
    EXPECT_TRUE(m_state.selectionMode());
}

TEST_F(QueueControllerTest, RemovingARootForgetsItsFold)
{
    m_state.toggleRootCollapsed("/in");
    m_state.toggleRootCollapsed("/other");
    // The trailing slash is removed before the call: the engine logs /in, the fold for /in is
    // dropped, and the fold for /other is kept.
    controller().removeRoot("/in/");
    EXPECT_EQ(m_engine.m_calls, QStringList{"removeRoot /in"});
    EXPECT_EQ(m_state.collapsedRoots(), QSet<QString>{"/other"});
    // The fold was forgotten, so one toggle starts from unfolded and folds /in again.
    controller().toggleRootCollapsed("/in");
    EXPECT_TRUE(m_state.collapsedRoots().contains("/in"));
}

TEST_F(QueueControllerTest, RowsAndCardsSelectSourcesButNeverThePromptOnlyTask)
{
    // The prompt-only row selects nothing. "/in/./a.png" reaches the engine as /in/a.png, so the
    // path is cleaned before it is passed on.
    controller().rowClicked(ImageJob::promptOnlySourcePath);
    controller().rowClicked("/in/./a.png");
    EXPECT_EQ(m_engine.m_calls, QStringList{"select /in/a.png"});

    std::optional<QString> preview;
    // Opening the prompt-only card sets the preview to its path and makes no engine call; the log
    // still holds only the one earlier line.
    controller().cardOpened({ImageJob::promptOnlySourcePath, {}}, preview);
    EXPECT_EQ(preview, ImageJob::promptOnlySourcePath);
    EXPECT_EQ(m_engine.m_calls.size(), 1);

    preview.reset();
    // In selection mode, opening a card selects its source in the engine and adds its path to the
    // selection instead of setting a preview.
    controller().setSelectionMode(true);
    controller().cardOpened({"/in/b.png", {}}, preview);
    EXPECT_FALSE(preview);
    EXPECT_EQ(m_engine.m_calls.last(), "select /in/b.png");
    EXPECT_EQ(m_state.selectedQueuePaths(), QSet<QString>{"/in/b.png"});
}

TEST_F(QueueControllerTest, EditsAreSkippedDuringARunAndRegenerationInFreeMode)
{
    // /hidden.png is selected but is not in the visible set, so excludeSelected must leave it
    // selected.
    m_state.setSelectedQueuePaths({"/in/a.png", "/hidden.png"});
    const QSet<QString> visible{"/in/a.png", "/in/b.png"};
    // With a run on, all seven edits and choosers below must leave the log empty.
    m_engine.m_running = true;
    controller().excludeSelected(visible);
    controller().regenerateSelected(visible);
    controller().removeSource("/in/a.png");
    controller().regenerateSource("/in/a.png");
    controller().rescan();
    controller().addClicked();
    controller().emptyStateClicked();
    EXPECT_TRUE(m_engine.m_calls.isEmpty());

    m_engine.m_running = false;
    // Free mode blocks only the two regeneration calls. The other edits are tried after free mode
    // is turned off again.
    m_engine.m_freeMode = true;
    controller().regenerateSelected(visible);
    controller().regenerateSource("/in/a.png");
    EXPECT_TRUE(m_engine.m_calls.isEmpty());
    m_engine.m_freeMode = false;
    controller().excludeSelected(visible);
    controller().regenerateSource("/in/b.png");
    controller().rescan();
    // Only the visible part of the selection (a.png) is removed. The regeneration has no "with
    // count", so no count override was passed, and rescan rebuilds without the empty-state alert.
    EXPECT_EQ(m_engine.m_calls, QStringList({"remove /in/a.png", "regenerate /in/b.png", "rebuild"}));
    EXPECT_EQ(m_state.selectedQueuePaths(), QSet<QString>{"/hidden.png"});
}

TEST_F(QueueControllerTest, APromptOnlyQueueNeitherOpensTheChooserNorTakesDrops)
{
    // Neither the prompt-only workflow nor face swap in free mode opens the chooser, lights the
    // drop highlight or accepts a drop.
    for (LumerantWorkflow workflow : {LumerantWorkflow::promptOnly, LumerantWorkflow::faceSwap}) {
        m_engine.m_freeMode = workflow == LumerantWorkflow::faceSwap;
        QueueController queue = controller(workflow);
        queue.emptyStateClicked();
        queue.dragOver(true);
        EXPECT_FALSE(m_state.queueDropTargeted());
        EXPECT_FALSE(queue.drop({QUrl::fromLocalFile("/in/c.png")}));
    }
    EXPECT_TRUE(m_engine.m_calls.isEmpty());

    // Product-model outside free mode: an empty-state click opens the chooser.
    m_engine.m_freeMode = false;
    controller().emptyStateClicked();
    EXPECT_EQ(m_engine.m_calls, QStringList{"choose"});
}

TEST_F(QueueControllerTest, ADropEndsTheHighlightAndCountsOnlyWhenTheEngineTookAnInput)
{
    QueueController queue = controller();
    queue.dragOver(true);
    EXPECT_TRUE(m_state.queueDropTargeted());
    // The engine takes nothing, so the drop returns false, but the highlight is still turned off.
    m_engine.m_inputsTaken = 0;
    EXPECT_FALSE(queue.drop({QUrl::fromLocalFile("/in/notes.txt")}));
    EXPECT_FALSE(m_state.queueDropTargeted());
    m_engine.m_inputsTaken = 1;
    // The log reads "load 1" even though this drop holds two URLs, so the web URL is removed
    // before loadItems is called.
    EXPECT_TRUE(queue.drop({QUrl::fromLocalFile("/in/c.png"), QUrl("https://example.com/x.png")}));
    EXPECT_EQ(m_engine.m_calls, QStringList({"load 1", "load 1"}));
}

TEST_F(QueueControllerTest, RevealAndOpenFolderGoThroughTheirChecks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The only root is now the temp dir, while the images stay /in/a.png and /in/b.png.
    // /etc/passwd is not an image and the system temp path is not a root, so only two desktop
    // calls are expected.
    m_engine.m_roots = {{dir.path(), {}}};
    controller().revealSource("/in/a.png");
    controller().revealSource("/etc/passwd");
    controller().openRootFolder(dir.path());
    controller().openRootFolder(QDir::tempPath());
    EXPECT_EQ(m_desktop.calls, QStringList({"reveal /in/a.png", "open " + dir.path()}));
}

TEST_F(QueueControllerTest, RegeneratingTheSelectionDeselectsItsTargetsBeforeTheEngineRuns)
{
    // Three paths are selected, and /hidden.png is not among the targets passed below.
    m_state.setSelectionMode(true);
    m_state.setSelectedQueuePaths({"/in/a.png", "/in/b.png", "/hidden.png"});
    QSet<QString> selectedWhenCalled;
    // Records the selection at the moment the engine's regenerate runs, so the order of
    // deselecting and regenerating can be checked.
    m_engine.m_onRegenerate = [&] { selectedWhenCalled = m_state.selectedQueuePaths(); };
    controller().regenerateSelected({"/in/a.png", "/in/b.png"});
    EXPECT_EQ(m_engine.m_calls, QStringList{"regenerate /in/a.png,/in/b.png"});
    // The engine, and whatever it tells synchronously, already sees only the untouched selection.
    EXPECT_EQ(selectedWhenCalled, QSet<QString>{"/hidden.png"});
    EXPECT_EQ(m_state.selectedQueuePaths(), QSet<QString>{"/hidden.png"});
    EXPECT_TRUE(m_state.selectionMode());
}
