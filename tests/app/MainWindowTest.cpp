/*
 * Drives the main window, loaded over the fixture's fake stores, with keys, clicks and window
 * events, and checks what it posts, shows, reads aloud and draws. MainWindowTest on its own only
 * records the application's events in its spies, so a shortcut there changes nothing.
 * RootWindowTest, ShortcutRingTest and StartPageTest connect those events to the root first, so
 * shortcuts route pages and run actions. Every test prepares its data, page and accessibility
 * before calling load. The quit tests hold writes in the fixture's answers to stand for images
 * still being made, and screenshots and focus rings are saved as PNG files.
 */
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "app/MainWindowFixture.h"
#include "views/root/RootScreenTour.h"
#include "base/PendingWrites.h"
#include "platform/ColorSchemeSource.h"
#include "support/views/AccessibleState.h"

// These imports link in the app's and the views' QML modules, so that loading "Lumerant.App" and
// its views resolves in this test binary.
Q_IMPORT_QML_PLUGIN(Lumerant_AppPlugin)
Q_IMPORT_QML_PLUGIN(Lumerant_ViewsPlugin)

namespace lumerant {
namespace {

using test::MainWindowTest;

// Six key presses but only four commands: Ctrl+N and Ctrl+7 must post neither a page nor an
// action, which the counts of two and two below check.
TEST_F(MainWindowTest, ShortcutsPostTheirCommandsAndNothingElse)
{
    load();
    view.pressKey(Qt::Key_1, Qt::ControlModifier);
    view.pressKey(Qt::Key_6, Qt::ControlModifier);
    view.pressKey(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    view.pressKey(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    view.pressKey(Qt::Key_N, Qt::ControlModifier);
    view.pressKey(Qt::Key_7, Qt::ControlModifier);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages.at(0).at(0).toString(), QStringLiteral("promptOnly"));
    EXPECT_EQ(pages.at(1).at(0).toString(), QStringLiteral("settings"));
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions.at(0).at(0).toString(), QStringLiteral("revealOutput"));
    EXPECT_EQ(actions.at(1).at(0).toString(), QStringLiteral("restoreTask"));
}

TEST_F(MainWindowTest, TheShellFollowsTheAccountLineAndItsLanguage)
{
    // The spies are made before the account changes so they count every change from here on.
    QSignalSpy status(&shell(), &ShellViewModel::statusTextChanged);
    QSignalSpy tone(&shell(), &ShellViewModel::statusToneChanged);
    const QString signedOut = shell().statusText();
    m_account.state = {.isSignedIn = true, .isAccountStatusResolved = true, .availableCreditUnits = 120};
    Q_EMIT m_account.changed();
    EXPECT_NE(shell().statusText(), signedOut);
    EXPECT_EQ(shell().statusText(), root().sidebarAccountSubtitle());
    // Exactly one change signal per change: the sign-in moves the status text once.
    EXPECT_EQ(status.count(), 1);

    const QString english = shell().statusText();
    // Switching the language alone must retranslate the status text, a second change, without
    // moving its tone.
    m_l.setSelected(QStringLiteral("ja"));
    EXPECT_NE(shell().statusText(), english);
    EXPECT_EQ(shell().statusText(), root().sidebarAccountSubtitle());
    EXPECT_EQ(status.count(), 2);
    EXPECT_EQ(tone.count(), 1) << "the tone moved once, at sign-in";
}

TEST_F(MainWindowTest, TheMenuShowsEveryCommandInTheUsersLanguage)
{
    // A label still equal to its key, or empty, means the Japanese table has no entry for that
    // command.
    load(QStringLiteral("ja"));
    for (const CommandEntry &entry : CommandMenu::entries()) {
        if (entry.divider)
            continue;
        const QString label = view.text(QStringLiteral("command_") + entry.labelKey);
        EXPECT_FALSE(label.isEmpty());
        EXPECT_NE(label, entry.labelKey);
    }
    // The menu's own title must be translated too, not shown as its key.
    EXPECT_NE(view.property(QStringLiteral("commandMenu"), "title").toString(), QStringLiteral("lumerantMenu"));
}

TEST_F(MainWindowTest, TheMenuEndsWithQuitWhichAsksFirst)
{
    load(QStringLiteral("ko"));
    // The Korean menu item shows the same text the text table gives for the quit command.
    EXPECT_EQ(view.text(QStringLiteral("command_quitCommand")), m_l.t(QStringLiteral("quitCommand")));
    // Triggering the item directly must only open the confirmation; readyToExit stays silent until
    // the user answers.
    QMetaObject::invokeMethod(view.findObject(QStringLiteral("command_quitCommand")), "triggered");
    view.settle();
    EXPECT_TRUE(quit.isConfirmationVisible());
    EXPECT_TRUE(ready.isEmpty());
}

TEST_F(MainWindowTest, QuittingAsksAndReturnKeepsTheAppRunning)
{
    load();
    // The stay button exists only inside the confirmation, so it is hidden before Ctrl+Q.
    EXPECT_FALSE(view.isVisible(QStringLiteral("stayInAppButton")));
    view.pressKey(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(quit.isConfirmationVisible());
    EXPECT_TRUE(view.isVisible(QStringLiteral("quitAppButton")));
    // Return answers the confirmation without quitting: it closes and no quit is under way.
    view.pressKey(Qt::Key_Return);
    EXPECT_FALSE(quit.isConfirmationVisible());
    EXPECT_FALSE(quit.isQuitting());

    // Closing the window asks too, and the window stays.
    view.window()->close();
    view.settle();
    EXPECT_TRUE(view.window()->isVisible());
    ASSERT_TRUE(quit.isConfirmationVisible());
    view.pressKey(Qt::Key_Escape);
    EXPECT_FALSE(quit.isConfirmationVisible());

    view.pressKey(Qt::Key_Q, Qt::ControlModifier);
    view.click(QStringLiteral("quitAppButton"));
    // The exit signal comes later from the event loop, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }));
    EXPECT_TRUE(quit.mayClose());
}

// With images on the wire the confirmation says how many and what quitting costs; a confirmed quit
// then shows that it waits for them, and "Quit Now" ends the wait. A screen reader reads the same.
TEST_F(MainWindowTest, AQuitWithImagesOnTheWireSaysSoAndShowsItsWait)
{
    // Switched on before load so that accessible nodes exist for the window's items.
    test::AccessibilityOn accessibility;
    load();
    // Returns an empty name when the item has no accessible node, so a missing node fails the
    // comparisons below.
    const auto spoken = [&](const char *objectName) {
        const QAccessibleInterface *node = test::accessibleNodeOf(view.find(QString::fromLatin1(objectName)));
        return node ? node->text(QAccessible::Name) : QString();
    };
    view.pressKey(Qt::Key_Q, Qt::ControlModifier);
    // With nothing on hold the confirmation carries no image message.
    EXPECT_FALSE(view.isVisible(QStringLiteral("quitImagesMessage")));
    view.pressKey(Qt::Key_Escape);

    // Two held answers stand for two images still being made; removing one from the list releases
    // it, as the count dropping from 2 to 1 shows.
    QList<PendingWrites::Hold> onTheWire{answers.hold(), answers.hold()};
    view.pressKey(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(view.isVisible(QStringLiteral("quitImagesMessage")));
    EXPECT_EQ(view.text(QStringLiteral("quitImagesMessage")), quit.imagesMessage());
    EXPECT_EQ(spoken("quitImagesMessage"), quit.imagesMessage());
    EXPECT_FALSE(view.isVisible(QStringLiteral("quitNowButton")));

    // Confirming with images pending swaps the confirm button for the waiting view instead of
    // exiting.
    view.click(QStringLiteral("quitAppButton"));
    EXPECT_TRUE(view.isVisible(QStringLiteral("quitWaiting")));
    EXPECT_FALSE(view.isVisible(QStringLiteral("quitAppButton")));
    EXPECT_EQ(view.text(QStringLiteral("quitWaitingMessage")), "Waiting for 2 images still being made\u2026");
    EXPECT_EQ(spoken("quitWaitingMessage"), view.text(QStringLiteral("quitWaitingMessage")));
    EXPECT_EQ(spoken("quitWaitingDetail"), view.text(QStringLiteral("quitWaitingDetail")));
    onTheWire.removeLast();
    // The message follows the count live and turns singular at one image.
    EXPECT_EQ(view.text(QStringLiteral("quitWaitingMessage")), "Waiting for 1 image still being made\u2026");
    EXPECT_EQ(view.text(QStringLiteral("quitNowButton")), "Quit Now");
    view.settle();
    // One image is still held, so even after the loop settles no exit is signalled; only Quit Now
    // ends the wait.
    EXPECT_TRUE(ready.isEmpty());
    view.click(QStringLiteral("quitNowButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }));
}

TEST_F(MainWindowTest, FollowsTheAppearanceLive)
{
    // Starting on "system" makes the window follow the scheme source, which begins light here.
    load(QStringLiteral("en"), QStringLiteral("system"));
    const QColor light = view.window()->color();
    m_scheme.setPreferredScheme(ColorScheme::dark);
    view.settle();
    const QColor dark = view.window()->color();
    // A dark system scheme must give a darker window background, compared by lightness.
    EXPECT_LT(dark.lightness(), light.lightness());
    m_preferences.setString(Theme::appearanceModeKey, QStringLiteral("light"));
    view.settle();
    // An explicit light choice overrides the dark system scheme and restores the very same colour.
    EXPECT_EQ(view.window()->color(), light);
}

// The menu's commands reach the root as the application wires them.
class RootWindowTest : public MainWindowTest
{
protected:
    // Connected before any test calls load, so the window's commands reach the root from the first
    // key press.
    void SetUp() override { AppRoot::connectEvents(events, root(), *qGuiApp); }
};

TEST_F(RootWindowTest, PageShortcutsShowTheirPages)
{
    load();
    view.pressKey(Qt::Key_6, Qt::ControlModifier);
    view.settle();
    // Ctrl+6 routes the root to settings and shows its page; Ctrl+2 then shows face swap.
    EXPECT_EQ(root().routedPage(), "settings");
    EXPECT_TRUE(view.isVisible("settingsPage"));
    view.pressKey(Qt::Key_2, Qt::ControlModifier);
    view.settle();
    EXPECT_TRUE(view.isVisible("faceSwapPage"));
}

// The workflow pages' empty previews wrap their texts to the room they have. Resized between the
// smallest and the ideal window, in Chinese, whose texts break anywhere but where they are kept
// whole, each page comes without a word logged: at the size where users met a binding loop on the
// desktop, and at one where the test platform's fonts meet it.
TEST_F(RootWindowTest, WorkflowPagesComeQuietlyAfterAResizeInChinese)
{
    load(QStringLiteral("zhHans"));
    // Both sizes lie between the smallest and the ideal window; at each one the three workflow
    // pages are shown in turn.
    for (const QSize size : {QSize(1024, 700), QSize(1088, 724)}) {
        view.resizeWindow(size);
        for (const int key : {Qt::Key_1, Qt::Key_2, Qt::Key_3}) {
            view.pressKey(key, Qt::ControlModifier);
            view.settle();
            // Any QML warning fails the step; subtracting Qt::Key_0 turns Qt::Key_2 into 2 for the
            // message, as digit key codes are consecutive.
            EXPECT_EQ(view.takeWarnings(), QStringList()) << size.width() << "x" << size.height() << ", Ctrl+" << key - Qt::Key_0;
        }
    }
    // Ctrl+3 was the last key pressed, so the product model page must be the one routed.
    EXPECT_EQ(root().routedPage(), "productModel");
}

TEST_F(RootWindowTest, TheQuitConfirmationKeepsItsKeysAndNoCommandRunsUnderIt)
{
    load();
    root().setPage("promptOnly");
    view.settle();
    view.pressKey(Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(quit.isConfirmationVisible());
    // While the confirmation is open, Ctrl+2 must not change the page underneath.
    view.pressKey(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(root().routedPage(), "promptOnly");
    view.pressKey(Qt::Key_Return);
    EXPECT_FALSE(quit.isConfirmationVisible());
    view.pressKey(Qt::Key_2, Qt::ControlModifier);
    // Once answered, the same shortcut routes to face swap.
    EXPECT_EQ(root().routedPage(), "faceSwap") << "the commands work again once it is answered";
}

TEST_F(RootWindowTest, ThePreviewOverTheGalleryAloneTakesEscapeAndNoCommandRuns)
{
    // The tour data puts images/source.png into the gallery, which gives the preview a card to
    // open.
    test::fillRootForTour(*this);
    load();
    root().setPage("faceSwap");
    view.settle();
    view.click("queueGalleryButton");
    ASSERT_TRUE(view.property("queueGallerySheet", "opened").toBool());
    const QString source = m_folder.filePath("images/source.png");
    view.click("cardImage:" + source);
    ASSERT_TRUE(view.property("galleryPreviewSheet", "opened").toBool());
    // Under the preview sheet a page shortcut is ignored.
    view.pressKey(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(root().routedPage(), "faceSwap") << "no page change under a sheet";
    // Escape closes only the topmost sheet; the second Escape closes the gallery.
    view.pressKey(Qt::Key_Escape);
    EXPECT_FALSE(view.property("galleryPreviewSheet", "opened").toBool());
    EXPECT_TRUE(view.property("queueGallerySheet", "opened").toBool()) << "Escape closed the sheet underneath";
    view.pressKey(Qt::Key_Escape);
    EXPECT_FALSE(view.property("queueGallerySheet", "opened").toBool());
}

TEST_F(RootWindowTest, ArrowsStepThePreviewSheetNotTheWorkspaceBehindIt)
{
    test::fillRootForTour(*this);
    BatchViewModel &faceSwap = engine(LumerantWorkflow::faceSwap);
    const QString second = m_folder.filePath("images/second.png");
    // A second image gives the preview another task to step to, so the counter can change.
    test::writeFile(second, test::encodedImage(QSize(24, 32)));
    faceSwap.loadItems({QUrl::fromLocalFile(second)});
    ASSERT_TRUE(QTest::qWaitFor([&faceSwap] { return !faceSwap.isScanning(); }));
    load();
    root().setPage("faceSwap");
    view.settle();
    QObject *queue = view.findObject("queuePanel")->property("queue").value<QObject *>();
    // The queue's presentation is switched through its invokable method, after which a card click
    // opens the workspace's preview sheet.
    QMetaObject::invokeMethod(queue, "choosePresentation", Q_ARG(bool, true));
    view.settle();
    const QString source = m_folder.filePath("images/source.png");
    view.click("cardImage:" + source);
    ASSERT_TRUE(view.property("workspacePreviewSheet", "opened").toBool());
    const QString before = view.text("workspacePreviewSheet.taskCounter");
    view.pressKey(Qt::Key_Up);
    // Up steps the sheet's task counter, not the workspace behind it.
    EXPECT_NE(view.text("workspacePreviewSheet.taskCounter"), before) << "the sheet follows the arrow";
    view.pressKey(Qt::Key_Escape);
    EXPECT_FALSE(view.property("workspacePreviewSheet", "opened").toBool());
}

TEST_F(RootWindowTest, TheModeMenuSwitchesFaceSwapToFreeModeAndBack)
{
    load();
    root().setPage("faceSwap");
    view.settle();
    BatchViewModel &faceSwap = engine(LumerantWorkflow::faceSwap);
    // Rows: the workflow-mode header, controlled, free, a separator, the mode header, the modes.
    view.click("modeControl");
    // The menu is opened again before each choice.
    view.click("choiceMenuRow2");
    EXPECT_TRUE(faceSwap.isFreeMode());
    view.click("modeControl");
    view.click("choiceMenuRow1");
    EXPECT_FALSE(faceSwap.isFreeMode());
}

TEST_F(RootWindowTest, RestoreShortcutRestoresOnlyOnAWorkflowPageWithASnapshotAndNoJobs)
{
    struct Case
    {
        const char *name;
        const char *page;
        const char *snapshot;
        bool jobs;
        bool restores;
    };
    // Each case sets a page, the snapshot file present in the data folder and whether jobs exist,
    // and says whether Ctrl+Alt+R starts a restore. A snapshot restores only on its own workflow's
    // page, or from the legacy file, never with jobs queued or on a page that is not a workflow.
    const std::vector<Case> cases{
        {"face swap with its snapshot", "faceSwap", "active-faceSwap.json", false, true},
        {"the legacy snapshot", "productModel", "active.json", false, true},
        {"another workflow's snapshot", "productModel", "active-faceSwap.json", false, false},
        {"jobs in the queue", "faceSwap", "active-faceSwap.json", true, false},
        {"history page", "history", "active.json", false, false},
        {"no snapshot", "promptOnly", nullptr, false, false},
    };
    load();
    const QString data = m_folder.path() + "/data";
    ASSERT_TRUE(QDir().mkpath(data));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        root().setPage(c.page);
        // The view model the root treats as active for this page, the one whose restoring is
        // checked.
        BatchViewModel &target = root().activeViewModel();
        // The engine keeps its snapshot in step with its jobs: set them first, then let the
        // snapshot writes land before the test's own file goes in.
        BatchViewModelTestAccess::setJobs(target, c.jobs ? QList<ImageJob>{ImageJob{}} : QList<ImageJob>{});
        ASSERT_TRUE(test::turnUntil([this] { return m_pendingWrites.count() == 0; }));
        view.settle();
        // Every file in the data folder is removed so that only this case's snapshot, if any, is
        // there.
        for (const QString &name : QDir(data).entryList(QDir::Files))
            QFile::remove(data + "/" + name);
        if (c.snapshot) {
            QFile file(data + "/" + c.snapshot);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Only the file's presence matters here; its content is an empty JSON object.
            file.write("{}");
        }
        // Read as the command is handled: the key's own event processing may already take the
        // restore's reading back from the background pool, which a loaded machine lets finish first.
        std::optional<bool> restoring;
        const QMetaObject::Connection watch
            = QObject::connect(&events, &ApplicationEvents::quickAction, [&] { restoring = target.isRestoring(); });
        QTest::keyClick(view.window(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        // Disconnected at once so that later signals cannot write into this iteration's local.
        QObject::disconnect(watch);
        // Wrapped in std::optional, no action posted gives nullopt, which fails even the cases
        // expecting false: the shortcut must post its action every time.
        EXPECT_EQ(restoring, std::optional(c.restores));
        // Waits for any restore to finish before the next case changes the page.
        ASSERT_TRUE(test::turnUntil([&] { return !target.isRestoring(); }));
    }
}

// Parameterised by one language and one appearance per variant, which name the saved screenshots.
class MainWindowScreenshot : public MainWindowTest,
                             public ::testing::WithParamInterface<test::ScreenshotVariant>
{
};

TEST_P(MainWindowScreenshot, RendersToPng)
{
    const auto [language, appearance] = GetParam();
    load(QString::fromLatin1(language), QString::fromLatin1(appearance));
    // The sidebar must be between 210 and 300 wide, and the status bar at least 50 high.
    EXPECT_GE(view.size(QStringLiteral("shellSidebar")).width(), 210);
    EXPECT_LE(view.size(QStringLiteral("shellSidebar")).width(), 300);
    EXPECT_GE(view.size(QStringLiteral("globalStatusBar")).height(), 50);
    // The capsule ends inside the window, after the title.
    const QQuickItem *capsule = view.find(QStringLiteral("statusCapsule"));
    // Mapped to scene coordinates so the capsule's right edge can be compared with the window's
    // width.
    const QRectF capsuleFrame = capsule->mapRectToScene(capsule->boundingRect());
    EXPECT_LE(capsuleFrame.right(), view.window()->width());
    // The capsule's text must get its full implicit height, not be squeezed.
    EXPECT_EQ(view.size(QStringLiteral("statusCapsuleText")).height(), view.find(QStringLiteral("statusCapsuleText"))->implicitHeight());
    const QString stem = QStringLiteral("main-window-%1-%2").arg(QString::fromLatin1(language), QString::fromLatin1(appearance));
    // savePng returns the file path; the file must exist afterwards.
    EXPECT_TRUE(QFile::exists(view.savePng(stem)));
    QMetaObject::invokeMethod(view.findObject(QStringLiteral("commandMenu")), "open");
    EXPECT_TRUE(QFile::exists(view.savePng(stem + QStringLiteral("-menu"))));
    QMetaObject::invokeMethod(view.findObject(QStringLiteral("commandMenu")), "close");
    // The plain confirmation first, with nothing on hold.
    view.pressKey(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(view.savePng(stem + QStringLiteral("-quit"))));
    // With images still being made: the confirmation's longest text, then the wait it leads to.
    view.pressKey(Qt::Key_Escape);
    // Two held answers make the confirmation show its images message for the next screenshot.
    QList<PendingWrites::Hold> onTheWire{answers.hold(), answers.hold()};
    view.pressKey(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(view.savePng(stem + QStringLiteral("-quit-images"))));
    view.click(QStringLiteral("quitAppButton"));
    EXPECT_TRUE(QFile::exists(view.savePng(stem + QStringLiteral("-quit-wait"))));
    // Quit Now ends the wait, and the test waits for the exit signal before finishing.
    view.click(QStringLiteral("quitNowButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ready.isEmpty(); }));
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndAppearances, MainWindowScreenshot, test::screenshotVariants(),
                         test::screenshotVariantName);

class ShortcutRingTest : public test::MainWindowTest, public ::testing::WithParamInterface<const char *>
{
protected:
    // The whole window in the test's appearance, showing `page`; its focus ring.
    QQuickItem *showWithRing(const QString &page)
    {
        // Connected here rather than in SetUp, before the tour data and load, so page shortcuts
        // route the root.
        AppRoot::connectEvents(events, root(), *qGuiApp);
        test::fillRootForTour(*this);
        load(QStringLiteral("en"), QString::fromLatin1(GetParam()));
        root().setPage(page);
        view.settle();
        // May return null when no ring item exists; each test asserts on that.
        return qobject_cast<QQuickItem *>(view.findObject(QStringLiteral("focusRing")));
    }
};

// Ctrl+1 (2, 3) after a click makes the page and takes the keys to its preview card, which takes
// the focus as it is made, before the page's layout has settled: a shortcut is keyboard input, so
// the card is ringed, and its ring is fitted to the settled layout, whole inside the scroll area
// that holds the card, where that area cannot cut it away.
TEST_P(ShortcutRingTest, AfterAClickCtrl1To3RingTheCardTheyFocusWholeInsideItsScrollArea)
{
    QQuickItem *ring = showWithRing(QStringLiteral("settings"));
    ASSERT_NE(ring, nullptr);
    // Each round clicks what the previous round focused, starting with the settings row, so the
    // ring is put away before the shortcut.
    QString clicked = QStringLiteral("sidebarRow_settings");
    // Ctrl+1 focuses the prompt page's result viewer; Ctrl+2 and Ctrl+3 focus the source
    // comparison viewer of their pages.
    for (const auto &[key, card] : {std::pair{Qt::Key_1, "promptResultViewer"}, std::pair{Qt::Key_2, "sourceComparisonViewer"},
                                    std::pair{Qt::Key_3, "sourceComparisonViewer"}}) {
        SCOPED_TRACE(card);
        view.click(clicked);
        view.settle();
        ASSERT_FALSE(ring->isVisible()) << "a click puts the ring away";
        view.pressKey(key, Qt::ControlModifier);
        view.settle();
        QQuickItem *viewer = view.find(QString::fromLatin1(card));
        ASSERT_NE(viewer, nullptr);
        EXPECT_TRUE(viewer->hasActiveFocus());
        EXPECT_EQ(ring->property("target").value<QQuickItem *>(), viewer);
        EXPECT_TRUE(ring->isVisible());
        const QQuickItem *column = view.find(QStringLiteral("workspaceMainColumn"));
        // The column's visible rectangle in scene coordinates, against which the ring's drawn
        // rectangle must fit whole.
        const QRectF shown = column->mapRectToScene(QRectF(0, 0, column->width(), column->height()));
        const QRectF drawn = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        EXPECT_TRUE(shown.contains(drawn)) << "the scroll area cuts the ring away";
        // The next round clicks the card just focused, which takes the ring away again.
        clicked = QString::fromLatin1(card);
    }
    view.savePng(QStringLiteral("main-window-ctrl3-ring-") + QString::fromLatin1(GetParam()));
}

// Ctrl+4 (5, 6) after a click lands the keys on the first control of the page it shows, ringed
// and read by a screen reader, and the next Tab goes on inside the page, not from the sidebar.
TEST_P(ShortcutRingTest, AfterAClickCtrl4To6RingThePagesFirstControl)
{
    test::AccessibilityOn accessibility;
    QQuickItem *ring = showWithRing(QStringLiteral("promptOnly"));
    ASSERT_NE(ring, nullptr);
    struct Case
    {
        int key;
        const char *page;
        const char *control;
    };
    // The prompt page's card is clicked first, putting the keys into the page and the ring away.
    QString clicked = QStringLiteral("promptResultViewer");
    for (const Case &c : {Case{Qt::Key_4, "presetsPage", "presetSearch"}, Case{Qt::Key_5, "historyPage", "historyAllDates"},
                          Case{Qt::Key_6, "settingsPage", "sectionButton_general"}}) {
        SCOPED_TRACE(c.page);
        view.click(clicked);
        view.pressKey(c.key, Qt::ControlModifier);
        view.settle();
        QQuickItem *focused = view.window()->activeFocusItem();
        const QQuickItem *page = view.find(QString::fromLatin1(c.page));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(focused, nullptr);
        const QQuickItem *control = view.find(QString::fromLatin1(c.control));
        // The named control may be a container, so the focus may also sit on an item inside it.
        EXPECT_TRUE(focused == control || (control && control->isAncestorOf(focused))) << test::ScreenTour::describe(focused).toStdString();
        EXPECT_EQ(ring->property("target").value<QQuickItem *>(), focused);
        EXPECT_TRUE(ring->isVisible());
        // The focused item must have an accessible node with a non-empty name.
        const QAccessibleInterface *node = test::accessibleNodeOf(focused);
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(node->text(QAccessible::Name).isEmpty()) << "a screen reader has something to say";
        view.savePng(QStringLiteral("main-window-ctrl%1-ring-%2").arg(c.key - Qt::Key_0).arg(QString::fromLatin1(GetParam())));
        // Tab must move on inside the page rather than back to the sidebar.
        view.pressKey(Qt::Key_Tab);
        EXPECT_TRUE(page->isAncestorOf(view.window()->activeFocusItem()))
            << "Tab went to " << test::ScreenTour::describe(view.window()->activeFocusItem()).toStdString();
        // chopped(4) drops "Page", so "presetsPage" gives the row "sidebarRow_presets", clicked at
        // the start of the next round.
        clicked = QStringLiteral("sidebarRow_") + QString::fromLatin1(c.page).chopped(4);
    }
}

// Both rounds of tests run once per appearance, light and dark.
INSTANTIATE_TEST_SUITE_P(Appearances, ShortcutRingTest, ::testing::Values("light", "dark"));

// The app started on a page that is no workflow's (the page the user left it on) has the keys on
// that page's first control, as a workflow page has them on its card: a screen reader has
// something to read, and the first Tab goes on inside the page rather than from the sidebar.
class StartPageTest : public RootWindowTest, public ::testing::WithParamInterface<std::pair<const char *, const char *>>
{
};

TEST_P(StartPageTest, TheKeysStartOnThePagesFirstControl)
{
    const auto [page, control] = GetParam();
    // The page is set before load, so the window opens on it, as at startup.
    root().setPage(QString::fromLatin1(page));
    load();
    view.settle();
    const QQuickItem *first = view.find(QString::fromLatin1(control));
    const QQuickItem *focused = view.window()->activeFocusItem();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(focused, nullptr) << "the keys are nowhere";
    // The focus is on the named first control or inside it.
    EXPECT_TRUE(focused == first || first->isAncestorOf(focused)) << test::ScreenTour::describe(focused).toStdString();
}

// Each variant is named after its page, such as "presets".
INSTANTIATE_TEST_SUITE_P(Pages, StartPageTest,
                         ::testing::Values(std::pair{"presets", "presetSearch"}, std::pair{"history", "historyAllDates"},
                                           std::pair{"settings", "sectionButton_general"}),
                         [](const auto &variant) { return std::string(variant.param.first); });

} // namespace
} // namespace lumerant
