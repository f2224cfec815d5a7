/*
 * Checks the pure rules that turn a QueueWorkspaceState into the queue panel's behaviour: whether
 * images are taken, which job list to build, which header controls show and are enabled, the empty
 * states, batch tools, drop handling and the layout kept per workflow in Preferences. Each test
 * builds states with the local state() helper and compares the rule's output with expected values,
 * mostly through tables whose case name is attached to each failure. The drop test hands
 * acceptDrop a lambda that records the URLs it receives and returns a preset count, so both the
 * filtering and the acceptance decision can be checked.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/Preferences.h"
#include "views/queue/QueuePanelRules.h"

using namespace lumerant;

namespace {

using W = LumerantWorkflow;

// Builds a state from a workflow, the free-mode flag and the running flag, with the two trailing
// flags false; tests that need more set fields by name afterwards.
QueueWorkspaceState state(W workflow, bool freeMode = false, bool running = false)
{
    return {workflow, freeMode, running, false, false};
}

// The prompt-only group is recognised by its source path alone, so both groups carry empty job
// lists and differ only in path.
const SourceTaskGroup promptGroup{ImageJob::promptOnlySourcePath, {}};
const SourceTaskGroup imageGroup{"/in/a.png", {}};

} // namespace

// Free mode turns off image input for face swap but not for product model, while the prompt-only
// workflow takes no images either way.
TEST(QueuePanelRules, WorkflowDecidesWhetherTheQueueTakesImages)
{
    EXPECT_FALSE(QueuePanelRules::supportsImageInput(state(W::promptOnly)));
    EXPECT_TRUE(QueuePanelRules::supportsImageInput(state(W::faceSwap)));
    EXPECT_FALSE(QueuePanelRules::supportsImageInput(state(W::faceSwap, true)));
    EXPECT_TRUE(QueuePanelRules::supportsImageInput(state(W::productModel, true)));
}

TEST(QueuePanelRules, JobListChoosesGalleryFlatListOrRootSections)
{
    using K = QueueJobListKind;
    using P = QueuePresentation;
    // One row of the job-list table: the workspace, the chosen presentation, the projected groups,
    // and the list kind expected from them.
    struct Case
    {
        const char *name;
        QueueWorkspaceState state;
        P presentation;
        QList<SourceTaskGroup> groups;
        K expected;
    };
    // A gallery needs both an image workspace and the gallery presentation. Root sections need
    // list presentation plus at least one image group. Everything else, including a list holding
    // only the prompt-only group or no groups at all, falls back to a flat list.
    const QList<Case> cases{
        {"gallery in an image workspace", state(W::productModel), P::gallery, {imageGroup}, K::gallery},
        {"prompt-only workspace ignores the gallery choice", state(W::promptOnly), P::gallery, {promptGroup}, K::flatList},
        {"face swap in free mode is prompt-only", state(W::faceSwap, true), P::gallery, {imageGroup}, K::flatList},
        {"only the prompt-only group left", state(W::productModel), P::list, {promptGroup}, K::flatList},
        {"nothing projected", state(W::productModel), P::list, {}, K::flatList},
        {"images in list presentation", state(W::productModel), P::list, {promptGroup, imageGroup}, K::rootSections},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QueuePanelRules::jobListKind(c.state, c.presentation, c.groups), c.expected) << c.name;
}

TEST(QueuePanelRules, HeaderOffersImageToolsOnlyWithImageInputAndDisablesEditsDuringARun)
{
    // A running product-model workspace that has jobs: every image tool is shown, but gallery,
    // rescan and clear are disabled until the run ends.
    QueueWorkspaceState running = state(W::productModel, false, true);
    running.hasJobs = true;
    // With the second argument false the tools tip reads expandTools; the prompt-only call below
    // passes true and gets collapseTools.
    const QueueHeaderControls images = QueuePanelRules::headerControls(running, false, true, QueuePresentation::gallery);
    EXPECT_EQ(images.titleTipKey, "taskQueueHelp");
    EXPECT_TRUE(images.showsPresentationMenu && images.showsGalleryButton && images.showsRescan && images.showsClear);
    EXPECT_FALSE(images.galleryEnabled);
    EXPECT_FALSE(images.rescanEnabled || images.clearEnabled);
    EXPECT_EQ(images.toolsTipKey, "expandTools");
    EXPECT_EQ(images.presentationTipKey, "queueGalleryView");

    // The prompt-only workspace hides the presentation menu, the gallery button and rescan, and
    // hides clear as well until hasUsableInput is set.
    QueueWorkspaceState prompt = state(W::promptOnly);
    const QueueHeaderControls promptOnly = QueuePanelRules::headerControls(prompt, true, false, QueuePresentation::list);
    EXPECT_EQ(promptOnly.titleTipKey, "promptTaskQueueHelp");
    EXPECT_FALSE(promptOnly.showsPresentationMenu || promptOnly.showsGalleryButton || promptOnly.showsRescan);
    EXPECT_FALSE(promptOnly.showsClear);
    EXPECT_EQ(promptOnly.toolsTipKey, "collapseTools");
    EXPECT_EQ(promptOnly.presentationSymbol, "list.bullet");
    // The presentation menu checks the current presentation alone.
    for (const QueuePresentation presentation : {QueuePresentation::gallery, QueuePresentation::list}) {
        // Each presentation choice is a map carrying "checked" and "value"; exactly one of the two
        // may be checked, and it must match the presentation passed in.
        const QVariantList choices = QueuePanelRules::headerControls(prompt, true, false, presentation).presentationChoices;
        ASSERT_EQ(choices.size(), 2);
        QStringList checked;
        for (const QVariant &choice : choices) {
            if (choice.toMap().value(QStringLiteral("checked")).toBool())
                checked.append(choice.toMap().value(QStringLiteral("value")).toString());
        }
        EXPECT_EQ(checked, QStringList{presentation == QueuePresentation::gallery ? "gallery" : "list"});
    }
    // Setting usable input alone is enough to bring back the clear button in a prompt-only
    // workspace.
    prompt.hasUsableInput = true;
    EXPECT_TRUE(QueuePanelRules::headerControls(prompt, true, false, QueuePresentation::list).showsClear);
}

TEST(QueuePanelRules, EmptyStatesInviteAddingOnlyWhereTheyCanAdd)
{
    // An image workspace explains itself with taskQueueHelp and offers the chooser, but only while
    // no run is going on.
    const QueueEmptyState images = QueuePanelRules::panelEmptyState(state(W::productModel));
    EXPECT_EQ(images.descriptionKey, "taskQueueHelp");
    EXPECT_TRUE(images.opensChooser);
    EXPECT_FALSE(QueuePanelRules::panelEmptyState(state(W::productModel, false, true)).opensChooser);

    // Workspaces without image input give an empty description and no chooser. The sheet's empty
    // state uses addQueueHelp and does not open the chooser either.
    for (const QueueWorkspaceState &prompt : {state(W::promptOnly), state(W::faceSwap, true)}) {
        const QueueEmptyState empty = QueuePanelRules::panelEmptyState(prompt);
        EXPECT_TRUE(empty.descriptionKey.isEmpty());
        EXPECT_FALSE(empty.opensChooser);
    }
    EXPECT_EQ(QueuePanelRules::sheetEmptyState().descriptionKey, "addQueueHelp");
    EXPECT_FALSE(QueuePanelRules::sheetEmptyState().opensChooser);
}

TEST(QueuePanelRules, BatchToolsAndActionsFollowInputAndRun)
{
    // Batch tools show only where images are taken and only when the second argument is false. A
    // batch action needs a count above zero and no running job.
    EXPECT_TRUE(QueuePanelRules::showsBatchTools(state(W::productModel), false));
    EXPECT_FALSE(QueuePanelRules::showsBatchTools(state(W::productModel), true));
    EXPECT_FALSE(QueuePanelRules::showsBatchTools(state(W::promptOnly), false));
    EXPECT_TRUE(QueuePanelRules::batchActionEnabled(state(W::productModel), 1));
    EXPECT_FALSE(QueuePanelRules::batchActionEnabled(state(W::productModel), 0));
    EXPECT_FALSE(QueuePanelRules::batchActionEnabled(state(W::productModel, false, true), 1));
    EXPECT_FALSE(QueuePanelRules::showsRegenerate(state(W::faceSwap, true)));
    EXPECT_FALSE(QueuePanelRules::sheetSelectionEnabled(state(W::productModel, false, true)));
}

TEST(QueuePanelRules, DropsReachTheEngineOnlyAsLocalFilesAndCountOnlyWhenTaken)
{
    const QUrl file = QUrl::fromLocalFile("/in/a.png");
    const QUrl web(QStringLiteral("https://example.com/a.png"));
    struct Case
    {
        const char *name;
        QueueWorkspaceState state;
        QList<QUrl> urls;
        int taken;
        bool accepted;
        QList<QUrl> handedOver;
    };
    // Only local files reach the engine. {file, web} hands over just {file}, and a return of 1
    // accepts the drop. A return of 0 rejects it even though the file was handed over. Web-only,
    // empty, running and prompt-only drops end with nothing handed over.
    const QList<Case> cases{
        {"files taken", state(W::productModel), {file, web}, 1, true, {file}},
        {"files the engine took nothing from", state(W::productModel), {file}, 0, false, {file}},
        {"only non-file URLs", state(W::productModel), {web}, 1, false, {}},
        {"nothing dropped", state(W::productModel), {}, 1, false, {}},
        {"during a run", state(W::productModel, false, true), {file}, 1, false, {}},
        {"prompt-only workspace", state(W::promptOnly), {file}, 1, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for every case, so an empty list here means the callback either never ran or
        // received nothing.
        QList<QUrl> handedOver;
        const bool accepted = QueuePanelRules::acceptDrop(c.state, c.urls, [&](const QList<QUrl> &urls) {
            handedOver = urls;
            return c.taken;
        });
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(handedOver, c.handedOver);
    }
}

TEST(QueuePanelRules, DropHighlightOnlyWhereImagesAreTakenAndNotDuringARun)
{
    // Targeting requires image input together with a true flag; the highlight is also suppressed
    // while a run is going on.
    EXPECT_TRUE(QueuePanelRules::dropTargeted(state(W::productModel), true));
    EXPECT_FALSE(QueuePanelRules::dropTargeted(state(W::productModel), false));
    EXPECT_FALSE(QueuePanelRules::dropTargeted(state(W::promptOnly), true));
    EXPECT_TRUE(QueuePanelRules::showsDropHighlight(state(W::productModel), true));
    EXPECT_FALSE(QueuePanelRules::showsDropHighlight(state(W::productModel, false, true), true));
}

// Each workflow keeps the layout chosen for it; a preferences file that names no layout (edited by
// hand, or written by another version) leaves the page at its first layout.
TEST(QueuePanelRules, EachWorkflowKeepsItsLayoutInThePreferences)
{
    // A temporary folder gives each run empty preferences and is removed when it goes out of
    // scope.
    const QTemporaryDir folder;
    Preferences preferences(QStringLiteral("queue-layout"), folder.path());
    // A workflow with nothing stored yields nullopt, and storing one workflow's layout leaves
    // other workflows at nullopt.
    EXPECT_EQ(QueuePanelRules::storedPresentation(preferences, W::faceSwap), std::nullopt);
    QueuePanelRules::storePresentation(preferences, W::faceSwap, QueuePresentation::gallery);
    QueuePanelRules::storePresentation(preferences, W::productModel, QueuePresentation::list);
    EXPECT_EQ(QueuePanelRules::storedPresentation(preferences, W::faceSwap), QueuePresentation::gallery);
    EXPECT_EQ(QueuePanelRules::storedPresentation(preferences, W::productModel), QueuePresentation::list);
    EXPECT_EQ(QueuePanelRules::storedPresentation(preferences, W::promptOnly), std::nullopt);

    // The stored key for a workflow contains the workflow's name, which is how the test locates it
    // so it can overwrite the value.
    const QString key = preferences.keys().filter(QStringLiteral("faceSwap")).value(0);
    ASSERT_FALSE(key.isEmpty());
    // A string, a bool and an integer are each rejected as a layout, so only values the rules
    // recognise come back as a presentation.
    for (const QVariant &stored : {QVariant(QStringLiteral("grid")), QVariant(true), QVariant(qint64(1))}) {
        preferences.setValue(key, stored);
        EXPECT_EQ(QueuePanelRules::storedPresentation(preferences, W::faceSwap), std::nullopt) << stored.toString().toStdString();
    }
}
