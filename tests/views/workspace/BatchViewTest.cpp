/*
 * Tests the batch workspace screen: the real BatchView over a real engine, with items found by
 * objectName. The fixture always discards the old ViewHarness before the fixture reopens the
 * engine or workspace, then builds a new harness sized like the page and hands it the current
 * workspace. Free helpers walk the item tree to check where text, cards and buttons sit in scene
 * coordinates. Two parameterised suites draw the preview's focus ring in each appearance and save
 * screenshots of each workflow in every language and appearance.
 */
#include <algorithm>

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>

#include "model/AppLanguage.h"
#include "support/views/AccessibleState.h"
#include "support/views/KeyboardChecks.h"
#include "support/views/ViewHarness.h"
#include "views/common/ViewsTestSupport.h"
#include "views/workspace/WorkspaceTestSupport.h"

namespace lumerant::test {
namespace {

// The real screen over a real engine; the harness finds items by objectName.
class BatchViewTest : public WorkspaceFixture
{
protected:
    // Shows a workflow on a fresh screen. The ASSERT inside load ends only that helper, so a
    // calling test goes on with whatever m_view then holds.
    void show(LumerantWorkflow workflow)
    {
        // The old screen goes before the engine it shows.
        m_view.reset();
        open(workflow);
        load();
    }

    // The page shown again: a new screen and workspace over the same engine.
    void reopen()
    {
        // The screen holds a raw pointer to the workspace, so it is destroyed before
        // reopenWorkspace makes the new workspace it will be given.
        m_view.reset();
        reopenWorkspace();
        load();
    }

    void load()
    {
        // 1180 × 763 is the size the layout tests call "page", so a screen loaded here starts at
        // that size.
        m_view = std::make_unique<ViewHarness>(QSize(1180, 763));
        // The workspace is passed as a plain QObject pointer; the fixture keeps ownership through
        // m_workspace.
        ASSERT_TRUE(m_view->load(QStringLiteral("Lumerant.Views"), QStringLiteral("BatchView"),
                                 {{QStringLiteral("workspace"), QVariant::fromValue<QObject *>(m_workspace.get())}}));
    }

    // The window's focus ring over a place where the page is made when `shown` is set, as a
    // shortcut (Ctrl+1) brings it, in an appearance.
    void loadWithRing(const char *appearance)
    {
        m_view = std::make_unique<ViewHarness>(QSize(1180, 763));
        // The appearance is set before the source loads, so the host and its ring are built in it
        // from the start.
        m_view->stores().setAppearance(QString::fromLatin1(appearance));
        // The host gives the window a focusable Button before the page exists. The Loader makes
        // BatchView only once `shown` turns true. FocusRing is the host's last child, so at equal
        // z it is drawn after the Loader's page.
        ASSERT_TRUE(m_view->loadSource("import QtQuick\nimport QtQuick.Controls\nimport Lumerant.Design\nimport Lumerant.Views\n"
                                       "Item { id: host; required property WorkspaceViewModel workspace; property bool shown\n"
                                       "  Button { objectName: 'elsewhere'; text: 'Elsewhere' }\n"
                                       "  Loader { anchors.fill: parent; active: host.shown\n"
                                       "    sourceComponent: BatchView { workspace: host.workspace } }\n"
                                       "  FocusRing {} }\n",
                                       {{QStringLiteral("workspace"), QVariant::fromValue<QObject *>(m_workspace.get())}}));
    }

    // Dereferences m_view unchecked, so it is valid only after show, reopen, load or loadWithRing.
    ViewHarness &view() { return *m_view; }

    // A prompt-only run of three images: one completed, one failed, one generating.
    void showRun()
    {
        // The prompt is set before the jobs, so the three prompt-only jobs show under that prompt
        // once the run is marked running.
        m_engine->setPrompt(QStringLiteral("A quiet harbour at dawn"));
        setJobs({makeJob(ImageJob::promptOnlySourcePath, JobStatus::completed),
                 makeJob(ImageJob::promptOnlySourcePath, JobStatus::failed),
                 makeJob(ImageJob::promptOnlySourcePath, JobStatus::generating)});
        setRunning(true);
    }

    // Two reference images, the second deleted after it was added.
    void showReferences()
    {
        const QUrl gone = image(QStringLiteral("gone.png"));
        // The engine must report both references before the file is removed, so it takes the
        // second path while the file still exists and the screen then shows a reference whose file
        // is gone.
        m_engine->addReferences({image(QStringLiteral("face.png")), gone});
        EXPECT_TRUE(waitFor([this] { return m_engine->referenceImages().size() == 2; }));
        QFile::remove(gone.toLocalFile());
    }

    // Destroys the screen while the engine and workspace it points to still exist.
    void TearDown() override { m_view.reset(); }

    // Null until the first show or load; each show, reopen or load replaces it.
    std::unique_ptr<ViewHarness> m_view;
};

// Every item below `item` (itself too) with this objectName.
void collectNamed(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    // Depth-first, parents before children, hidden items included, so a caller that cares must
    // check visibility itself.
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem *child : item->childItems())
        collectNamed(child, name, found);
}

// The first match in that order, or nullptr when there is none, since QList::value returns a
// default value past the end.
QQuickItem *namedBelow(QQuickItem *item, const char *name)
{
    QList<QQuickItem *> found;
    collectNamed(item, QString::fromLatin1(name), found);
    return found.value(0);
}

QRectF sceneRect(const QQuickItem *item)
{
    // The item's own bounds in scene coordinates, ignoring its children and any clipping by its
    // ancestors.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// An empty preview's text ("No generated results yet") stands whole inside its card and above
// the card's buttons, never under them and never cut, in every language at every size the window
// allows, from the smallest (980 × 680, the page 740 × 630 beside the sidebar) to a maximised one.
TEST_F(BatchViewTest, AnEmptyPreviewsTextStaysWholeAboveItsButtons)
{
    // Page sizes, which are the window minus the sidebar and status bar. For example the smallest
    // window of 980 × 680 leaves 740 × 630.
    const std::pair<const char *, QSize> sizes[] = {
        {"smallest", QSize(740, 630)}, {"window", QSize(940, 713)}, {"page", QSize(1180, 763)}, {"maximised", QSize(1680, 1030)}};
    for (const LumerantWorkflow workflow : {LumerantWorkflow::faceSwap, LumerantWorkflow::promptOnly}) {
        show(workflow);
        for (const AppLanguage language : AppLanguages::supported()) {
            // The language is changed on the live screen, so every size below is laid out again in
            // it.
            view().stores().setLanguage(rawValue(language));
            for (const auto &[sizeName, size] : sizes) {
                view().resizeWindow(size);
                view().settle();
                QList<QQuickItem *> panes;
                // More than one preview pane may exist, so each one is checked.
                collectNamed(view().root(), QStringLiteral("imagePreviewPane"), panes);
                int checked = 0;
                for (QQuickItem *pane : std::as_const(panes)) {
                    QQuickItem *text = namedBelow(pane, "imagePreviewPaneEmptyText");
                    // Only panes that show their empty text count. A hidden pane, or one whose
                    // empty text is missing or hidden, is skipped.
                    if (!pane->isVisible() || !text || !text->isVisible())
                        continue;
                    ++checked;
                    const std::string where = rawValue(language).toStdString() + " " + sizeName + " "
                                              + text->property("text").toString().toStdString();
                    const QRectF textRect = sceneRect(text);
                    const QRectF card = sceneRect(namedBelow(pane, "imagePreviewPaneSquare"));
                    // Half a pixel of slack on the sizes and on the card's edges allows for
                    // rounding of fractional layout positions.
                    EXPECT_FALSE(text->property("truncated").toBool()) << where;
                    EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 0.5) << where;
                    EXPECT_LE(text->property("contentHeight").toReal(), text->height() + 0.5) << where;
                    EXPECT_TRUE(card.adjusted(-0.5, -0.5, 0.5, 0.5).contains(textRect)) << where;
                    QQuickItem *buttons = namedBelow(pane, "imagePreviewPaneActions");
                    if (buttons && buttons->isVisible()) {
                        // The buttons are checked only while they are shown. The text must end at
                        // or above their top edge.
                        EXPECT_LE(textRect.bottom(), sceneRect(buttons).top()) << where;
                    }
                    QQuickItem *symbol = namedBelow(pane, "imagePreviewPaneEmptySymbol");
                    if (symbol && symbol->isVisible()) {
                        EXPECT_LE(sceneRect(symbol).bottom(), textRect.top()) << where;
                    }
                }
                // At least one pane must be checked at every size, so the test cannot pass by
                // skipping them all.
                EXPECT_GE(checked, 1) << sizeName;
            }
        }
    }
}

TEST_F(BatchViewTest, FaceSwapFreeModeSwapsThePanelsAndParksTheInput)
{
    show(LumerantWorkflow::faceSwap);
    EXPECT_TRUE(view().isVisible(QStringLiteral("sourceComparisonViewer")));
    EXPECT_TRUE(view().isVisible(QStringLiteral("sourceReferencePanel")));
    EXPECT_TRUE(view().isVisible(QStringLiteral("standardSettingsForm")));
    EXPECT_TRUE(view().isVisible(QStringLiteral("chooseInput")));
    // Free mode swaps the source viewer and panels for the prompt ones and takes away the input
    // chooser.
    m_engine->setIsFreeMode(true);
    view().settle();
    EXPECT_TRUE(view().isVisible(QStringLiteral("promptResultViewer")));
    EXPECT_TRUE(view().isVisible(QStringLiteral("promptModePanel")));
    EXPECT_TRUE(view().isVisible(QStringLiteral("promptOptionsPanel")));
    EXPECT_FALSE(view().isVisible(QStringLiteral("chooseInput")));
}

// "Include subfolders" reads to a screen reader as checked exactly while subfolders are included,
// pressed by mouse or by Space, and keeps following the setting when it changes elsewhere. Qt
// reads a checkable button as a check box, whose state screen readers announce.
TEST_F(BatchViewTest, IncludeSubfoldersReadsAsACheckableButtonCheckedWhileOn)
{
    // Kept for the whole test, so accessible nodes exist for the queries below.
    const AccessibilityOn reader;
    show(LumerantWorkflow::faceSwap);
    QQuickItem *button = view().find(QStringLiteral("subfolders"));
    ASSERT_NE(button, nullptr);
    QAccessibleInterface *node = accessibleNodeOf(button);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(accessibleMismatch(button), "");
    EXPECT_EQ(node->role(), QAccessible::CheckBox);
    // The name comes from the fixture's own preferences through Localizer::textFor, not from the
    // window's stores.
    EXPECT_EQ(node->text(QAccessible::Name), Localizer::textFor(m_preferences, QStringLiteral("subfolders")));
    // The engine's setting, the accessible check state and the button's highlight must all agree
    // after each change.
    const auto readsOn = [&](bool on) {
        EXPECT_EQ(m_engine->includeSubfolders(), on);
        EXPECT_TRUE(node->state().checkable);
        EXPECT_EQ(bool(node->state().checked), on);
        EXPECT_EQ(button->property("isHighlighted").toBool(), on);
    };
    readsOn(false);
    view().click(QStringLiteral("subfolders"));
    readsOn(true);
    button->forceActiveFocus(Qt::TabFocusReason);
    view().pressKey(Qt::Key_Space);
    readsOn(false);
    // Changing the engine directly proves that the button follows its binding after the clicks and
    // key presses.
    m_engine->setIncludeSubfolders(true); // as a restored draft sets it
    view().settle();
    readsOn(true);
}

TEST_F(BatchViewTest, CreateSaysWhyItIsDisabledUnderTheButton)
{
    show(LumerantWorkflow::faceSwap);
    // Two images with an empty prompt leave face swap without the input it needs, so Create is
    // disabled and says why beneath itself.
    loadImages({QStringLiteral("a.png"), QStringLiteral("b.png")});
    view().settle();
    ASSERT_FALSE(view().isEnabled(QStringLiteral("promptGenerateButton")));
    EXPECT_TRUE(view().isVisible(QStringLiteral("promptGenerateDisabledReason")));
    EXPECT_EQ(view().text(QStringLiteral("promptGenerateDisabledReason")), Localizer::textFor(m_preferences, QStringLiteral("missingFaceSwapInput")));

    // Typing a prompt is enough to enable Create and hide the reason.
    view().typeText(QStringLiteral("promptEditor"), QStringLiteral("freckles"));
    EXPECT_TRUE(view().isEnabled(QStringLiteral("promptGenerateButton")));
    EXPECT_FALSE(view().isVisible(QStringLiteral("promptGenerateDisabledReason")));
}

TEST_F(BatchViewTest, ConsentEscapeDeclinesAndReturnRegenerates)
{
    show(LumerantWorkflow::productModel);
    // A signed-in session and a chosen output folder let a regeneration start, which here first
    // asks for consent.
    m_session.update(QStringLiteral("id-token"));
    chooseOutput(*m_engine, outputPath());
    const QList<QUrl> images = loadImages({QStringLiteral("a.png"), QStringLiteral("b.png")});
    const QString first = images.first().toLocalFile();

    // No consent is stored yet, so regenerating a source opens the consent dialog instead of
    // queueing jobs.
    m_engine->regenerateSources({first});
    view().settle();
    ASSERT_TRUE(view().isVisible(QStringLiteral("consentDialog")));
    view().pressKey(Qt::Key_Escape);
    // Escape declines: the disclosure closes, the pending regeneration is dropped, no jobs are
    // made and no consent is stored.
    EXPECT_FALSE(m_engine->showAIDataDisclosure());
    EXPECT_FALSE(m_engine->pendingRegeneration());
    EXPECT_TRUE(m_engine->jobs().isEmpty());
    EXPECT_FALSE(AIDataConsentStore(m_preferences).hasCurrentConsent());

    m_engine->regenerateSources({first});
    view().settle();
    view().pressKey(Qt::Key_Return);
    EXPECT_TRUE(AIDataConsentStore(m_preferences).hasCurrentConsent());
    // Return accepts and stores consent, and the jobs it then makes are only for the one
    // regenerated source.
    ASSERT_FALSE(m_engine->jobs().isEmpty());
    for (const ImageJob &job : m_engine->jobs())
        EXPECT_EQ(job.sourcePath, first);
    // Waits for the run to finish, so it does not outlive the test.
    EXPECT_TRUE(waitForRunEnd(*m_engine));
}

TEST_F(BatchViewTest, RestoreShowsForTheLegacySnapshotOnAnEmptyQueue)
{
    // An `active.json` in the data folder stands for the legacy snapshot that Restore offers.
    writeFile(dataPath() + QStringLiteral("/active.json"), "{}");
    show(LumerantWorkflow::promptOnly);
    EXPECT_TRUE(view().isVisible(QStringLiteral("restoreButton")));
    // A single queued job is enough to hide Restore.
    setJobs({makeJob(ImageJob::promptOnlySourcePath)});
    view().settle();
    EXPECT_FALSE(view().isVisible(QStringLiteral("restoreButton")));
}

TEST_F(BatchViewTest, ConcurrencyIsDisabledWhileAnotherWorkflowRuns)
{
    for (const LumerantWorkflow workflow : allCases<LumerantWorkflow>()) {
        show(workflow);
        EXPECT_TRUE(view().isEnabled(QStringLiteral("creationConcurrencyMenuControl")));
        const QUuid other = QUuid::createUuid();
        // A session under another id takes the concurrency coordinator, so this workflow's control
        // must turn disabled.
        m_concurrency.beginSession(other);
        view().settle();
        EXPECT_FALSE(view().isEnabled(QStringLiteral("creationConcurrencyMenuControl"))) << rawValue(workflow).toStdString();
        // Ends that session so that the next workflow starts with the control enabled.
        m_concurrency.endSession(other);
    }
}

TEST_F(BatchViewTest, OpenHandsTheExactFileAndRefusesAScriptNamedPng)
{
    show(LumerantWorkflow::promptOnly);
    const QString good = output(QStringLiteral("good.png"));
    setJobs({result(ImageJob::promptOnlySourcePath, 0, good)});
    view().settle();
    view().click(QStringLiteral("resultOpen"));
    // The desktop gets the exact output path, recorded as "open " followed by the path.
    EXPECT_EQ(m_desktopActions.calls, QStringList{"open " + good});

    // A shell script given a .png name is written into the output folder, and both Open and Reveal
    // must turn disabled for it.
    const QString script = outputPath() + QStringLiteral("/run.png");
    writeFile(script, "#!/bin/sh\n");
    setJobs({result(ImageJob::promptOnlySourcePath, 0, script)});
    view().settle();
    EXPECT_FALSE(view().isEnabled(QStringLiteral("resultOpen")));
    EXPECT_FALSE(view().isEnabled(QStringLiteral("resultReveal")));
}

TEST_F(BatchViewTest, DownOnTheLastSourceReselectsItAtItsFirstResult)
{
    show(LumerantWorkflow::productModel);
    const QList<QUrl> images = loadImages({QStringLiteral("a.png"), QStringLiteral("b.png")});
    const QString b = images.at(1).toLocalFile();
    // Source b has two results, and the second result of the last source is selected, so the
    // counter reads "2 of 2".
    setJobs({result(b, 0, output(QStringLiteral("b0.png"))), result(b, 1, output(QStringLiteral("b1.png")))});
    m_engine->selectSource(images.at(1));
    m_workspace->setSelectedResultIndex(1);
    view().settle();
    EXPECT_EQ(view().text(QStringLiteral("resultCounter")), "2 of 2");
    // Down on the last source keeps that source and moves back to its first result.
    view().pressKey(Qt::Key_Down);
    EXPECT_EQ(view().text(QStringLiteral("sourceCounter")), "2 of 2");
    EXPECT_EQ(view().text(QStringLiteral("resultCounter")), "1 of 2");
}

TEST_F(BatchViewTest, CtrlReturnStartsFromTheEditorButNeverAcceptsTheConsentDisclosure)
{
    show(LumerantWorkflow::promptOnly);
    m_session.update(QStringLiteral("id-token"));
    chooseOutput(*m_engine, outputPath());
    view().typeText(QStringLiteral("promptEditor"), QStringLiteral("a fox"));
    // Ctrl+Return from the editor starts a run, which asks for consent first.
    view().pressKey(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(m_engine->showAIDataDisclosure());
    view().settle();

    // A second Ctrl+Return while the disclosure is open neither accepts it nor queues jobs.
    view().pressKey(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(m_engine->showAIDataDisclosure());
    EXPECT_FALSE(AIDataConsentStore(m_preferences).hasCurrentConsent());
    EXPECT_TRUE(m_engine->jobs().isEmpty());

    // Only a plain Return accepts the disclosure, which stores consent and starts the run.
    view().pressKey(Qt::Key_Return);
    EXPECT_TRUE(AIDataConsentStore(m_preferences).hasCurrentConsent());
    EXPECT_FALSE(m_engine->jobs().isEmpty());
    EXPECT_TRUE(waitForRunEnd(*m_engine));
}

TEST_F(BatchViewTest, ReopeningThePageResetsTheViewStateWhileTheEngineKeepsPromptAndJobs)
{
    show(LumerantWorkflow::promptOnly);
    setJobs({result(ImageJob::promptOnlySourcePath, 0, output(QStringLiteral("r0.png"))),
             result(ImageJob::promptOnlySourcePath, 1, output(QStringLiteral("r1.png")))});
    view().typeText(QStringLiteral("promptEditor"), QStringLiteral("a fox"));
    WorkspaceViewState &state = m_workspace->viewState();
    // Each stored view-state property is moved off its default before reopening, so the comparison
    // after it catches any property that is not reset.
    state.setSelectedResultIndex(1);
    state.setQueueToolsCollapsed(true);
    state.toggleRootCollapsed(sourcesPath());
    state.setSelectionMode(true);
    state.setSelectedQueuePaths({ImageJob::promptOnlySourcePath});
    state.setQueueDropTargeted(true);
    state.setQueueSearch(QStringLiteral("fox"));
    state.setGalleryPresentation(true);
    state.setQueueGalleryPresented(true);
    state.setQueuePreviewSelection(ImageJob::promptOnlySourcePath);
    view().settle();
    ASSERT_EQ(view().text(QStringLiteral("resultCounter")), "2 of 2");

    reopen();
    // Every stored property starts again; the two focus properties follow the keyboard instead.
    const WorkspaceViewState fresh;
    const QMetaObject &meta = WorkspaceViewState::staticMetaObject;
    // Starting at propertyOffset skips the properties WorkspaceViewState inherits, such as
    // objectName, and keeps only its own.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // Properties whose names end in "Focused" are left out, since they follow the keyboard.
        if (QByteArray(property.name()).endsWith("Focused"))
            continue;
        EXPECT_EQ(property.read(&m_workspace->viewState()), property.read(&fresh)) << property.name();
    }
    EXPECT_EQ(m_workspace->viewState().queuePresentation(), QueuePresentation::list);
    EXPECT_EQ(view().text(QStringLiteral("promptEditor")), "a fox");
    EXPECT_EQ(m_engine->jobs().size(), 2);
    // The engine keeps both jobs, but the selected result is back at the first.
    EXPECT_EQ(view().text(QStringLiteral("resultCounter")), "1 of 2");
}

// From the smallest window's page to the full width, in a compact and a long language: the
// preview stays above its key hint inside its card, and the settings stay inside their panel.
TEST_F(BatchViewTest, PreviewAndPanelsHoldTheirContentAtEveryWindowSize)
{
    // Shadows the free sceneRect with one that takes a name and gives an empty rectangle when no
    // item has it.
    const auto sceneRect = [this](const QString &name) {
        const QQuickItem *item = view().find(name);
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    // Whichever of the wide and narrow variants is visible. The narrow name is returned even when
    // neither is shown.
    const auto shownOf = [this](const QString &wide, const QString &narrow) {
        return view().isVisible(wide) ? wide : narrow;
    };
    for (const LumerantWorkflow workflow : {LumerantWorkflow::promptOnly, LumerantWorkflow::productModel}) {
        show(workflow);
        for (const char *language : {"en", "ko"}) {
            view().stores().setLanguage(QString::fromLatin1(language));
            for (const QSize size : {QSize(1180, 763), QSize(940, 713), QSize(740, 630)}) {
                SCOPED_TRACE(rawValue(workflow).toStdString() + " " + language + " " + std::to_string(size.width()));
                view().resizeWindow(size);
                view().settle();
                const QString viewer = workflow == LumerantWorkflow::promptOnly ? QStringLiteral("promptResultViewer")
                                                                                : QStringLiteral("sourceComparisonViewer");
                const QRectF hint = sceneRect(QStringLiteral("previewKeyHint"));
                // The preview's square must end above the key hint, and the hint must end inside
                // the viewer.
                EXPECT_LE(sceneRect(QStringLiteral("imagePreviewPaneSquare")).bottom(), hint.top());
                EXPECT_LE(hint.bottom(), sceneRect(viewer).bottom());
                // Only product model has the strict and suite toggles, so other workflows stop
                // after the preview checks.
                if (workflow != LumerantWorkflow::productModel)
                    continue;
                const QRectF options = sceneRect(shownOf(QStringLiteral("workspaceOptions"), QStringLiteral("workspaceOptionsNarrow")));
                for (const char *toggle : {"strictToggle", "commerceSuiteToggle"})
                    EXPECT_TRUE(options.contains(sceneRect(QString::fromLatin1(toggle)))) << toggle;
            }
        }
    }
}

// The settings card's headings as a maximised window (1920 x 1080) and the smallest one show the
// page: the card's title keeps to one line where shrinking it a little is enough (in English,
// maximised) and takes a second line where it is not, never cut; each heading's symbol sits beside
// its text's first line.
TEST_F(BatchViewTest, SettingsHeadingsKeepTheirTitleWholeAndTheirSymbolsBesideTheirFirstLine)
{
    show(LumerantWorkflow::productModel);
    view().stores().setLanguage(QStringLiteral("en"));
    struct Size
    {
        QSize page;
        int titleLines;
    };
    // Each size carries the title's expected line count: one when maximised and two at the
    // smallest page.
    for (const Size &size : {Size{QSize(1680, 1030), 1}, Size{QSize(740, 630), 2}}) {
        SCOPED_TRACE(size.page.width());
        view().resizeWindow(size.page);
        view().settle();
        for (const char *heading : {"adaptiveSourceSettingsHeader", "variationProfileLabel"}) {
            SCOPED_TRACE(heading);
            const QQuickItem *row = view().find(QString::fromLatin1(heading));
            ASSERT_NE(row, nullptr);
            // Each heading row must have exactly two children, its symbol first and then its text.
            const QList<QQuickItem *> parts = row->childItems();
            ASSERT_EQ(parts.size(), 2);
            const QQuickItem *symbol = parts.at(0);
            const QQuickItem *text = parts.at(1);
            EXPECT_FALSE(text->property("truncated").toBool()) << text->property("text").toString().toStdString();
            // At least one line, so an empty text does not divide by zero.
            const qreal lines = std::max(text->property("lineCount").toInt(), 1);
            // The middle of the first line, taking all lines as equally tall. For example, 40 px
            // of content over 2 lines puts it 10 px below the text's top.
            const qreal firstLineMiddle = text->mapToScene(QPointF(0, text->property("contentHeight").toReal() / lines / 2)).y();
            const qreal symbolMiddle = symbol->mapToScene(QPointF(0, symbol->height() / 2)).y();
            // Within 2 px, which allows for rounding between the symbol's and the text's metrics.
            EXPECT_NEAR(symbolMiddle, firstLineMiddle, 2) << "the symbol is not beside the first line";
        }
        // The header's second child is its title, whose line count must match the size's
        // expectation.
        const QQuickItem *title = view().find(QStringLiteral("adaptiveSourceSettingsHeader"))->childItems().at(1);
        EXPECT_EQ(title->property("lineCount").toInt(), size.titleLines);
    }
}

// Every item of the window in the order it is drawn: each after its parent, siblings by z.
void collectDrawn(QQuickItem *item, QList<QQuickItem *> &drawn)
{
    // The starting item is recorded even if hidden. Hidden children are skipped along with
    // everything under them.
    drawn.append(item);
    QList<QQuickItem *> children = item->childItems();
    // A stable sort keeps declaration order among siblings of equal z, which is the order in which
    // they are drawn.
    std::stable_sort(children.begin(), children.end(), [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : std::as_const(children)) {
        if (child->isVisible())
            collectDrawn(child, drawn);
    }
}

// The parameter is the appearance name passed to loadWithRing.
class BatchViewFocusRing : public BatchViewTest, public ::testing::WithParamInterface<const char *>
{
};

// Ctrl+1 takes the keys to the result preview card: its ring shows, drawn over the card and
// everything on it, in either appearance.
TEST_P(BatchViewFocusRing, TheResultPreviewCardsRingIsDrawnOverTheCard)
{
    // As in show, the old screen is destroyed before the engine is opened again.
    m_view.reset();
    open(LumerantWorkflow::promptOnly);
    loadWithRing(GetParam());
    // The user moves by keyboard; the shortcut's page is made, and its card takes the focus as
    // it is made.
    view().pressKey(Qt::Key_Tab);
    // Turning `shown` on makes the Loader create BatchView, as the shortcut would.
    view().root()->setProperty("shown", true);
    view().settle();
    QQuickItem *viewer = view().find(QStringLiteral("promptResultViewer"));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->hasActiveFocus());
    auto *ring = qobject_cast<QQuickItem *>(view().findObject(QStringLiteral("focusRing")));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->property("target").value<QQuickItem *>(), viewer);
    EXPECT_TRUE(ring->isVisible());
    // Whole inside the scroll area that clips the card, which would cut it away.
    const QQuickItem *column = view().find(QStringLiteral("workspaceMainColumn"));
    const QRectF shown = column->mapRectToScene(QRectF(0, 0, column->width(), column->height()));
    const QRectF drawnRing = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
    // The main column clips what it scrolls, so a ring reaching outside it would be cut.
    EXPECT_TRUE(shown.contains(drawnRing)) << "the ring lies outside the scroll area";
    QList<QQuickItem *> drawn;
    collectDrawn(view().window()->contentItem(), drawn);
    const qsizetype ringAt = drawn.indexOf(ring);
    ASSERT_GE(ringAt, 0) << "the ring is not drawn";
    // Nothing drawn after the ring may be the viewer or inside it, except items inside the ring
    // itself.
    for (qsizetype index = ringAt + 1; index < drawn.size(); ++index) {
        if (ring->isAncestorOf(drawn.at(index)))
            continue;
        EXPECT_FALSE(drawn.at(index) == viewer || viewer->isAncestorOf(drawn.at(index)))
            << "drawn over the ring: " << drawn.at(index)->metaObject()->className() << " "
            << drawn.at(index)->objectName().toStdString();
    }
    EXPECT_EQ(keyboardFocusProblem(view(), viewer).toStdString(), "");
    view().savePng(QStringLiteral("batch-view-preview-ring-") + QString::fromLatin1(GetParam()));
}

// One run for each appearance, named by gtest's default index.
INSTANTIATE_TEST_SUITE_P(Appearances, BatchViewFocusRing, ::testing::Values("light", "dark"));

} // namespace
} // namespace lumerant::test

namespace lumerant::test {
namespace {

using ScreenVariant = std::pair<const char *, const char *>;

// The parameter pairs a language code with an appearance name.
class BatchViewScreenshot : public BatchViewTest, public ::testing::WithParamInterface<ScreenVariant>
{
};

// Each workflow and mode in every language and appearance, for review by eye.
TEST_P(BatchViewScreenshot, WorkflowsAndModes)
{
    const auto [language, appearance] = GetParam();
    struct Shot
    {
        const char *name;
        LumerantWorkflow workflow;
        bool free;
        bool suite;
        // A run under way, or two reference images of which one is not an image.
        bool running = false;
        bool references = false;
    };
    // Fields left out of an entry stay false. For example, the extra true in the
    // "promptOnlyRunning" entry sets running.
    const Shot shots[] = {
        {"promptOnly", LumerantWorkflow::promptOnly, false, false},
        {"promptOnlyRunning", LumerantWorkflow::promptOnly, false, false, true},
        {"faceSwap", LumerantWorkflow::faceSwap, false, false},
        {"faceSwapReferences", LumerantWorkflow::faceSwap, false, false, false, true},
        {"faceSwapFree", LumerantWorkflow::faceSwap, true, false},
        {"productModel", LumerantWorkflow::productModel, false, false},
        {"productModelFree", LumerantWorkflow::productModel, true, false},
        {"productModelSuite", LumerantWorkflow::productModel, false, true},
    };
    for (const Shot &shot : shots) {
        show(shot.workflow);
        // The engine writes its own texts (what Create still needs) in the language of its
        // preferences, which the app shares with the window's and this fixture keeps apart.
        m_preferences.setString(AppLanguages::preferenceKey, QString::fromLatin1(language));
        view().stores().setLanguage(QString::fromLatin1(language));
        view().stores().setAppearance(QString::fromLatin1(appearance));
        m_engine->setIsFreeMode(shot.free);
        m_engine->setSuiteMode(shot.suite);
        // A run or references are added after the modes are set, so they are shown in the chosen
        // mode.
        if (shot.running)
            showRun();
        if (shot.references)
            showReferences();
        // The page alone at full width, then as the 1180 × 763, the smallest and a maximised
        // (1920 × 1080) window show it beside the sidebar and under the status bar.
        const std::pair<const char *, QSize> sizes[] = {
            {"", QSize(1180, 763)}, {"-window", QSize(940, 713)}, {"-smallest", QSize(740, 630)}, {"-maximised", QSize(1680, 1030)}};
        // The empty suffix names the page-sized shot, and the others are named for the window they
        // stand for.
        for (const auto &[suffix, size] : sizes) {
            view().resizeWindow(size);
            view().settle();
            const QString path = view().savePng(QStringLiteral("batch-view-%1-%2-%3%4")
                                                    .arg(QString::fromLatin1(shot.name), QString::fromLatin1(language),
                                                         QString::fromLatin1(appearance), QString::fromLatin1(suffix)));
            EXPECT_TRUE(QFile::exists(path));
            // The panels under the preview, where the main column scrolls.
            QQuickItem *column = view().find(QStringLiteral("workspaceMainColumn"));
            // How far the main column can scroll. For example, 900 px of content in a 630 px
            // column hides 270 px, which becomes the contentY for the second shot.
            const qreal hidden = column->property("contentHeight").toReal() - column->height();
            if (hidden > 0) {
                column->setProperty("contentY", hidden);
                view().settle();
                view().savePng(QFileInfo(path).completeBaseName() + QStringLiteral("-scrolled"));
                // Scrolled back to the top, so the next size and shot start there.
                column->setProperty("contentY", 0);
            }
        }
        // Checked once per shot, after all its sizes have been drawn.
        EXPECT_EQ(textsThatAreKeys(view().root()), QStringList()) << shot.name;
    }
}

// Eight runs, one for each of the four languages in each appearance.
INSTANTIATE_TEST_SUITE_P(LanguagesAndAppearances, BatchViewScreenshot,
                         ::testing::Values(ScreenVariant{"zhHans", "light"}, ScreenVariant{"zhHans", "dark"},
                                           ScreenVariant{"ko", "light"}, ScreenVariant{"ko", "dark"},
                                           ScreenVariant{"en", "light"}, ScreenVariant{"en", "dark"},
                                           ScreenVariant{"ja", "light"}, ScreenVariant{"ja", "dark"}),
                         [](const ::testing::TestParamInfo<ScreenVariant> &variant) {
                             // Joins the pair with an underscore, for example "ko_dark", which
                             // keeps the name to letters, digits and underscores as gtest
                             // requires.
                             return std::string(variant.param.first) + "_" + variant.param.second;
                         });

} // namespace
} // namespace lumerant::test
