// The window's root as a user sees it: real QML over the real RootViewModel and fake services.
#include <algorithm>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include "base/AppInfo.h"
#include "design/AccessiblePopup.h"
#include "design/InputGrace.h"
#include "support/views/AccessibleState.h"
#include "support/service/InMemoryHttpTransport.h"
#include "views/root/RootTestSupport.h"

namespace lumerant::test {
namespace {

using Access = BatchViewModelTestAccess;

// open() installs the fixture's objects into the harness, loads RootView and settles. The helpers
// read the page shown in the detail column, move the fake clock past the input grace, and click
// buttons inside in-window dialogs.
class RootViewTest : public ::testing::Test, protected RootFixture
{
protected:
    void open()
    {
        // The fixture's objects are installed before the load, so RootView is built against them.
        install(view);
        // An ASSERT inside a void helper returns only from open(), not from the test, so the
        // calling test goes on after a failed load.
        ASSERT_NE(view.load(QStringLiteral("Lumerant.Views"), QStringLiteral("RootView")), nullptr);
        view.settle();
    }

    // The page host shown in the detail column.
    QString shownPage()
    {
        const QQuickItem *detail = view.find(QStringLiteral("rootDetail"));
        // rootDetail's item property holds the loaded page item; a missing detail or an empty slot
        // yields an empty name.
        const auto *loader = detail ? detail->property("item").value<QQuickItem *>() : nullptr;
        return loader ? loader->objectName() : QString();
    }

    // What comes of itself takes input once its first moment is over: the time a user takes to see it.
    void pastGrace()
    {
        // The fake clock moves on by exactly InputGrace::duration, after which a dialog that came
        // up by itself accepts input. settle then lets the view react.
        m_clock.advance(InputGrace::duration);
        view.settle();
    }

    // Clicks the button `inner` of the in-window dialog `dialog`, once it takes clicks.
    void clickInDialog(const QString &dialog, const QString &inner)
    {
        pastGrace();
        // The button is looked up under the given dialog, since dialogs share inner names such as
        // inWindowDialogPrimary.
        QQuickItem *item = view.find(dialog)->findChild<QQuickItem *>(inner);
        ASSERT_NE(item, nullptr) << inner.toStdString();
        // The click lands at the button's centre in scene coordinates, so it goes through the
        // window's hit testing like a real press and reaches whatever lies on top there.
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        view.settle();
    }

    ViewHarness view;
};

// Each sidebar row routes to its page, stores it under pageKey, shows itself selected and shows
// the matching view.
TEST_F(RootViewTest, SidebarRowsRouteAndPersistThePage)
{
    open();
    EXPECT_EQ(shownPage(), "promptOnlyPage");
    EXPECT_TRUE(view.isVisible("batchView"));
    // The three workflow pages share batchView; every other page shows a view named after it, such
    // as settingsView.
    const auto pageView = [](const char *page) {
        const QString name = QString::fromLatin1(page);
        return name == "promptOnly" || name == "faceSwap" || name == "productModel" ? QStringLiteral("batchView")
                                                                                : name + QStringLiteral("View");
    };
    // The order ends on promptOnly, the page shown at the start, before the calls from code below.
    for (const char *page : {"faceSwap", "productModel", "presets", "history", "settings", "promptOnly"}) {
        SCOPED_TRACE(page);
        view.click(QStringLiteral("sidebarRow_") + page);
        view.settle();
        EXPECT_EQ(stored(RootViewModel::pageKey), page);
        EXPECT_EQ(shownPage(), QString::fromLatin1(page) + "Page");
        EXPECT_TRUE(view.property(QStringLiteral("sidebarRow_") + page, "selected").toBool());
        EXPECT_TRUE(view.isVisible(pageView(page)));
    }

    // Selecting from code shows the page just as a row does, and recharge by name falls back to
    // promptOnlyPage.
    root().selectPage(QStringLiteral("settings"));
    view.settle();
    EXPECT_EQ(shownPage(), "settingsPage");
    EXPECT_TRUE(view.isVisible("settingsView"));
    root().selectPage(QStringLiteral("recharge"));
    view.settle();
    EXPECT_EQ(shownPage(), "promptOnlyPage");

    // Only the account sheet's credits action reaches the credits page; no row is selected there.
    root().showRecharge();
    view.settle();
    EXPECT_EQ(shownPage(), "rechargePage");
    EXPECT_TRUE(view.isVisible("rechargeView"));
    // While recharge shows, every row reads as not selected.
    for (const char *page : {"promptOnly", "faceSwap", "productModel", "presets", "history", "settings"})
        EXPECT_FALSE(view.property(QStringLiteral("sidebarRow_") + page, "selected").toBool()) << page;
}

// Leaving faceSwap and coming back deletes the first workspace object and builds a new one over
// the same engine, which keeps its prompt.
TEST_F(RootViewTest, AnotherWorkflowPageBuildsAFreshWorkspaceOverTheSameEngine)
{
    m_preferences.setString(RootViewModel::pageKey, "faceSwap");
    open();
    // faceSwapPage's page property is that page's workspace object.
    const auto workspace = [&] { return view.find("faceSwapPage")->property("page").value<QObject *>(); };
    // A QPointer turns null once its object is deleted, which is how the test sees the first
    // workspace go.
    QPointer<QObject> first = workspace();
    ASSERT_TRUE(first);
    engine(LumerantWorkflow::faceSwap).setPrompt("kept");
    view.click("sidebarRow_productModel");
    view.settle();
    view.click("sidebarRow_faceSwap");
    view.settle();
    // Deferred deletions only take effect when those events are delivered; sending them here lets
    // the QPointer turn null before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the first workspace went with its page";
    ASSERT_TRUE(workspace());
    // The new workspace reaches the same engine: the prompt set through the old one is still
    // there.
    EXPECT_EQ(qobject_cast<WorkspaceViewModel *>(workspace())->engine().prompt(), "kept");
}

// A result deleted while the app was in the background leaves the preview, and the queue's
// files are checked again, once the app is active again; not before.
TEST_F(RootViewTest, BecomingActiveRechecksTheShownWorkspacesFiles)
{
    open();
    const QString result = m_folder.filePath(QStringLiteral("result.png"));
    // A real 8 by 8 image on disk makes the completed job a result the preview can show.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(result));
    ImageJob job;
    job.sourcePath = ImageJob::promptOnlySourcePath;
    job.status = JobStatus::completed;
    job.outputPath = result;
    // One completed prompt-only job whose output is that file.
    Access::setJobs(engine(LumerantWorkflow::promptOnly), {job});
    view.settle();
    ASSERT_EQ(view.text("resultCounter"), "1 of 1");

    // Deleting the file and settling leaves the counter at 1 of 1; nothing rechecks the files yet.
    ASSERT_TRUE(QFile::remove(result));
    view.settle();
    EXPECT_EQ(view.text("resultCounter"), "1 of 1");
    // becameActive rechecks the shown workspace's files; the result whose file is gone leaves and
    // the counter reads 0 of 0.
    root().becameActive();
    view.settle();
    EXPECT_EQ(view.text("resultCounter"), "0 of 0");
}

// As in the model test, two sign-in requests open one account sheet. Its close button hides it,
// and the sidebar account button opens it again.
TEST_F(RootViewTest, TwoEnginesAskingForSignInOpenOneSheet)
{
    open();
    engine(LumerantWorkflow::promptOnly).setRequiresSignIn(true);
    engine(LumerantWorkflow::faceSwap).setRequiresSignIn(true);
    view.settle();
    EXPECT_TRUE(view.isVisible("accountSheet"));
    EXPECT_FALSE(engine(LumerantWorkflow::promptOnly).requiresSignIn());
    EXPECT_FALSE(engine(LumerantWorkflow::faceSwap).requiresSignIn());

    // The sheet's close button sets showingAccount to false and hides the popup.
    view.click("accountSheetClose");
    view.settle();
    EXPECT_FALSE(root().showingAccount());
    EXPECT_FALSE(view.isVisible("accountSheetPopup"));

    view.click("sidebarAccountButton");
    view.settle();
    EXPECT_TRUE(view.isVisible("accountSheet"));
}

// An alert raised for faceSwap while presets shows is not presented until faceSwap's row is
// clicked. Return, once past the grace, confirms it and clears both the key and the text in the
// engine.
TEST_F(RootViewTest, AFaceSwapAlertRaisedOnPresetsWaitsForItsPage)
{
    m_preferences.setString(RootViewModel::pageKey, "presets");
    open();
    // The presented message is the localized key, not the marked-up stored text.
    Access::setAlert(engine(LumerantWorkflow::faceSwap), QStringLiteral("storageErrorTitle"), QStringLiteral("<b>stored</b>"));
    view.settle();
    EXPECT_FALSE(view.property("engineAlertDialog", "presented").toBool());

    view.click("sidebarRow_faceSwap");
    view.settle();
    ASSERT_TRUE(view.property("engineAlertDialog", "presented").toBool());
    EXPECT_EQ(view.property("engineAlertDialog", "message").toString(), m_l.t("storageErrorTitle"));
    // Before the grace ends the dialog does not take keys, as the last test shows, so the clock is
    // moved on first.
    pastGrace();
    view.pressKey(Qt::Key_Return);
    view.settle();
    EXPECT_FALSE(view.property("engineAlertDialog", "presented").toBool());
    EXPECT_TRUE(engine(LumerantWorkflow::faceSwap).alertKeyText().isNull());
    EXPECT_TRUE(engine(LumerantWorkflow::faceSwap).alertText().isNull());
}

// The alert that the saved output folder is missing offers to choose one, as the command does,
// and goes on its own once the folder is back (here noticed as answers are saved).
TEST_F(RootViewTest, TheMissingFolderAlertOffersAFolderAndGoesWhenItIsBack)
{
    m_preferences.setString(RootViewModel::pageKey, "faceSwap");
    open();
    const QString out = m_folder.filePath("output");
    ASSERT_TRUE(QDir().mkpath(out));
    // The fake desktop answers the next folder choice with out.
    m_engineServices.desktop.outputAnswers.append(QUrl::fromLocalFile(out));
    // The choice is made through the prompt-only engine, yet faceSwap reports the same location
    // later, so the output location is shared by the engines.
    ASSERT_TRUE(QCoro::waitFor(engine(LumerantWorkflow::promptOnly).chooseOutputLocation()));
    // Waits until the chosen location is written under the data folder.
    ASSERT_TRUE(turnUntil([&] { return QFile::exists(m_folder.filePath("data/" + Persistence::outputLocationName())); }));
    const QString unplugged = out + "-unplugged";
    // Renaming the folder away makes it missing without deleting it, so it can be put back later.
    ASSERT_TRUE(QDir().rename(out, unplugged));

    BatchViewModel &faceSwap = engine(LumerantWorkflow::faceSwap);
    const QString dialog = QStringLiteral("engineAlertDialog");
    // Raises the missing-folder alert on faceSwap, the page shown, with its key and its localized
    // text.
    const auto missing = [&] {
        Access::setAlert(faceSwap, QStringLiteral("outputLocationInvalid"), m_l.t("outputLocationInvalid"));
        view.settle();
    };
    missing();
    ASSERT_TRUE(view.property(dialog, "presented").toBool());
    // For this key the alert offers chooseOutput as its primary button and confirm as its
    // secondary.
    EXPECT_EQ(view.property(dialog, "primaryTitle").toString(), m_l.t("chooseOutput"));
    EXPECT_EQ(view.property(dialog, "secondaryTitle").toString(), m_l.t("confirm"));
    // Answers saved elsewhere change nothing while the folder is still missing.
    Access::setStagedAnswersNotice(engine(LumerantWorkflow::productModel), StagedAnswersNotice{1, "/elsewhere", 0, {}, {}, {}, {}});
    root().closeStagedAnswers();
    // The 50 ms wait runs the event loop, so any reaction to the closed notice has had time to
    // happen before the check.
    QTest::qWait(50);
    EXPECT_TRUE(view.property(dialog, "presented").toBool());

    ASSERT_TRUE(QDir().rename(unplugged, out));
    // With the folder back and named among the notice's saved folders, the alert goes by itself,
    // and faceSwap's location is the restored folder.
    Access::setStagedAnswersNotice(engine(LumerantWorkflow::productModel), StagedAnswersNotice{1, out, 0, {}, {}, {out}, {}});
    ASSERT_TRUE(turnUntil([&] { return !view.property(dialog, "presented").toBool(); }));
    EXPECT_EQ(faceSwap.outputLocation(), QUrl::fromLocalFile(out));
    // That notice is put away before the alert is raised again.
    root().closeStagedAnswers();

    // Choosing a folder opens the panel where the window's folder is, and puts the alert away.
    missing();
    // outputPanelStarts records where each folder panel opened; its size before the click tells a
    // new start from earlier ones.
    const qsizetype panels = m_engineServices.desktop.outputPanelStarts.size();
    clickInDialog(dialog, "inWindowDialogPrimary");
    ASSERT_TRUE(turnUntil([&] { return m_engineServices.desktop.outputPanelStarts.size() > panels; }));
    // The panel opens at the current output folder, and choosing puts the alert away.
    EXPECT_EQ(m_engineServices.desktop.outputPanelStarts.last(), QUrl::fromLocalFile(out));
    EXPECT_FALSE(view.property(dialog, "presented").toBool());
}

// The sign-in error dialog shows on a page that is not a workflow. Its message is the error string
// exactly as the account holds it, tags included, and Return confirms it and clears the account's
// error.
TEST_F(RootViewTest, WindowWideDialogsShowTheirTextsPlainOnAnyPage)
{
    m_preferences.setString(RootViewModel::pageKey, "history");
    open();
    // An image tag in the error must reach the dialog's message unchanged.
    m_account.error = QStringLiteral("<img src=https://example.com/x.png> refused");
    Q_EMIT m_account.changed();
    view.settle();
    ASSERT_TRUE(view.property("rootSignInErrorDialog", "presented").toBool());
    EXPECT_EQ(view.property("rootSignInErrorDialog", "message").toString(), *m_account.error);
    view.pressKey(Qt::Key_Return);
    view.settle();
    // Confirming leaves the fake account with no error at all.
    EXPECT_FALSE(m_account.error);

    // While the account sheet is open it shows the sign-in error itself.
    m_account.error = QStringLiteral("again");
    // The sheet opens before the change is emitted, so the error arrives while the sheet shows and
    // the root's dialog stays closed.
    root().setShowingAccount(true);
    Q_EMIT m_account.changed();
    view.settle();
    EXPECT_FALSE(view.property("rootSignInErrorDialog", "presented").toBool());
}

// The failure window shows reasons as plain text at a fixed 560 by 370 and copies them exactly.
// During a run Retry is disabled and drawn at half opacity, and Escape closes the sheet and clears
// the notice.
TEST_F(RootViewTest, FailureWindowCopiesExactlyAndDimsRetryDuringARun)
{
    open();
    const QStringList reasons{"<b>bold</b> & co", "line one\nline two", QString(100'000, 'r')};
    BatchViewModel &prompt = engine(LumerantWorkflow::promptOnly);
    setFailures(prompt, notice(reasons));
    view.settle();
    ASSERT_TRUE(view.isVisible("generationFailureWindow"));
    EXPECT_EQ(view.size("generationFailureWindow"), QSizeF(560, 370));
    EXPECT_EQ(view.text("failureReason_0"), reasons[0]);
    // textFormat 0 is Text.PlainText in Qt Quick, so the bold tag is shown as written.
    EXPECT_EQ(view.property("failureReason_0", "textFormat").toInt(), 0) << "plain text";
    // The reason list is at most 158 high, that is 190 less twice 16.
    EXPECT_LE(view.size("failureReasonList").height(), 190 - 2 * 16);

    // The copy button puts the same #n text the model builds on the clipboard, 100,000-character
    // reason included.
    view.click("failureCopyButton");
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "#1  " + reasons[0] + "\n\n#2  " + reasons[1] + "\n\n#3  " + reasons[2]);

    Access::setRunning(prompt, QUuid::createUuid());
    view.settle();
    EXPECT_FALSE(view.isEnabled("failureRetryButton"));
    EXPECT_DOUBLE_EQ(view.property("failureRetryButton", "opacity").toDouble(), 0.5);
    // A click on the disabled button does nothing, so the notice stays.
    view.click("failureRetryButton");
    EXPECT_TRUE(prompt.failureNotice());
    Access::setRunning(prompt, std::nullopt);

    // Escape closes the sheet and takes the engine's notice with it.
    view.pressKey(Qt::Key_Escape);
    view.settle();
    EXPECT_FALSE(prompt.failureNotice());
    EXPECT_FALSE(view.isVisible("failureSheet"));
}

// The window's sheets read as dialogs named by the title they show, and open with the focus on
// their first control (the account sheet) or their default button (Retry).
TEST_F(RootViewTest, TheSheetsReadAsDialogsNamedByTheirTitlesAndTakeTheFocus)
{
    open();
    struct Row
    {
        const char *sheet;
        std::function<void()> show;
        const char *title;
        const char *focused;
    };
    // Each row names a sheet, how to show it, the item whose text must be the sheet's accessible
    // name, and the item that must hold focus once it opens.
    const Row rows[] = {
        {"accountSheetPopup", [this] { root().setShowingAccount(true); }, "accountSheetTitle", "accountSheetClose"},
        {"failureSheet", [this] { setFailures(engine(LumerantWorkflow::promptOnly), notice({QStringLiteral("timed out")})); },
         "failureTitle", "failureRetryButton"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.sheet);
        row.show();
        view.settle();
        // The accessible interface is queried on the item AccessiblePopup::itemOf returns for the
        // popup object.
        QQuickItem *item = AccessiblePopup::itemOf(view.findObject(QString::fromLatin1(row.sheet)));
        ASSERT_NE(item, nullptr);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::Dialog);
        EXPECT_EQ(node->text(QAccessible::Name), view.text(QString::fromLatin1(row.title)));
        EXPECT_EQ(view.window()->activeFocusItem(), view.find(QString::fromLatin1(row.focused)));
        // Both sheets are put away after each row, so the next row's sheet opens alone.
        root().setShowingAccount(false);
        Access::setNotice(engine(LumerantWorkflow::promptOnly), std::nullopt);
        view.settle();
    }
}

// The failure window lists one entry per reason, and a screen reader reads it as it shows it: its
// title and summary, then each reason after the outputs it took, in the list's order, then its
// buttons.
TEST_F(RootViewTest, AScreenReaderReadsEachReasonAfterTheOutputsItTookInOrder)
{
    // reader is held for the whole test, so accessibility stays on while reading order and names
    // are checked.
    const AccessibilityOn reader;
    open();
    const QString refused = QStringLiteral("The service refused the request.");
    // Three failures, two of them "refused": the list shows two entries, #1 and #3 together, then
    // #2 alone.
    setFailures(engine(LumerantWorkflow::promptOnly), notice({refused, QStringLiteral("Timed out after 240 s."), refused}));
    view.settle();
    EXPECT_EQ(view.property("failureReasonList", "count").toInt(), 2);
    EXPECT_EQ(view.text("failureTitle"), "Failure reasons");
    // The shared entry's heading gives its count, a middle dot and the numbers it covers.
    EXPECT_EQ(view.text("failureHeading_0"), QString::fromUtf16(u"2 images \u00B7 #1, #3"));
    EXPECT_EQ(view.text("failureReason_0"), refused);
    EXPECT_EQ(view.text("failureHeading_1"), "#2");
    const QStringList read = readingOrder(AccessiblePopup::itemOf(view.findObject(QStringLiteral("failureSheet"))));
    const QStringList expected{m_l.t("failureReasons"), m_l.t("failureWindowMultiple").replace("%d", "3"),
                               QString::fromUtf16(u"2 images \u00B7 #1, #3: ") + refused, "#2: Timed out after 240 s.",
                               m_l.t("copyError"), m_l.t("retry")};
    // at only moves forward. Each text must be found after the previous one, and a text not found
    // (index -1) fails its own check without rewinding the search for the rest.
    qsizetype at = -1;
    for (const QString &text : expected) {
        const qsizetype found = read.indexOf(text, at + 1);
        EXPECT_GT(found, at) << text.toStdString() << " is not read after what comes before it in: " << read.join(" | ").toStdString();
        at = std::max(at, found);
    }
    // An empty string means the entry's accessible content matches what it shows.
    EXPECT_EQ(accessibleContentMismatch(view.find(QStringLiteral("failureEntry_0"))), "");
    // Each language numbers them as the queue's rows do.
    const struct
    {
        const char *language;
        const char16_t *shared;
        const char16_t *single;
    } rows[] = {
        {"zhHans", u"2 张图片 \u00B7 #1\u3001#3\uFF1A", u"#2\uFF1ATimed out after 240 s."},
        {"ko", u"이미지 2장 \u00B7 #1, #3: ", u"#2: Timed out after 240 s."},
        {"ja", u"2枚\u30FB#1\u3001#3\uFF1A", u"#2\uFF1ATimed out after 240 s."},
    };
    // Each row gives, for one language, the accessible names expected for both entries; the reason
    // text itself is not translated.
    for (const auto &row : rows) {
        // Both the localizer and the view's stores switch language, so texts from the model and
        // from QML change together.
        m_l.setSelected(QString::fromLatin1(row.language));
        view.stores().setLanguage(QString::fromLatin1(row.language));
        view.settle();
        for (const auto &[entry, name] : {std::pair{"failureEntry_0", QString::fromUtf16(row.shared) + refused},
                                          std::pair{"failureEntry_1", QString::fromUtf16(row.single)}}) {
            const QAccessibleInterface *node = QAccessible::queryAccessibleInterface(view.find(QString::fromLatin1(entry)));
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->text(QAccessible::Name), name) << row.language;
        }
    }
}

// A thousand reasons: the list reports 1000 entries, the summary formats the count as 1,000, the
// title and Retry text are the usual ones, and the window keeps its fixed size.
TEST_F(RootViewTest, FailureWindowListsAThousandReasonsLazily)
{
    open();
    QStringList reasons;
    for (int i = 0; i < 1000; ++i)
        reasons.append(QStringLiteral("reason %1").arg(i));
    setFailures(engine(LumerantWorkflow::promptOnly), notice(reasons));
    view.settle();
    EXPECT_EQ(view.property("failureReasonList", "count").toInt(), 1000);
    EXPECT_EQ(view.text("failureSummary"), m_l.t("failureWindowMultiple").replace("%d", "1,000"));
    EXPECT_EQ(view.text("failureTitle"), m_l.t("failureReasons"));
    EXPECT_EQ(view.text("failureRetryText"), m_l.t("retry"));
    EXPECT_EQ(view.size("generationFailureWindow"), QSizeF(560, 370));
}

// The button shows the provider and model in force. Clicking a provider row or a model row writes
// the preference and closes the popover, and Escape closes it too.
TEST_F(RootViewTest, ProviderRowsWriteThePreferencesAndCloseThePopover)
{
    open();
    EXPECT_EQ(view.text("providerMenuProvider"), m_l.t("imageProviderOpenAI"));
    EXPECT_EQ(view.text("providerMenuModel"), m_l.t("imageModelAutomatic"));
    view.click("providerMenuButton");
    view.settle();
    ASSERT_TRUE(view.property("providerPopover", "opened").toBool());
    view.click("providerRow_grok");
    view.settle();
    EXPECT_EQ(stored(RootViewModel::providerKey), "grok");
    EXPECT_FALSE(view.property("providerPopover", "visible").toBool());
    EXPECT_FALSE(root().isProviderMenuPresented());

    view.click("providerMenuButton");
    view.settle();
    view.click("modelRow_grok-imagine-image");
    view.settle();
    EXPECT_EQ(stored(RootViewModel::modelKey), "grok-imagine-image");
    // The model label follows the choice at once.
    EXPECT_EQ(view.text("providerMenuModel"), m_l.t("imageModelGrokImagineImage"));
    EXPECT_FALSE(view.property("providerPopover", "visible").toBool());

    // Escape closes it too, and the button opens it again afterwards.
    view.click("providerMenuButton");
    view.settle();
    view.pressKey(Qt::Key_Escape);
    view.settle();
    EXPECT_FALSE(root().isProviderMenuPresented());
    view.click("providerMenuButton");
    view.settle();
    EXPECT_TRUE(view.property("providerPopover", "visible").toBool());
}

// The popover reads as a dialog named by what it chooses, and opens on the provider in force, where
// a screen reader starts; Escape gives the keys back to its button.
TEST_F(RootViewTest, TheProviderPopoverIsANamedDialogThatOpensOnItsCheckedRow)
{
    // With grok stored, opening the popover from the keyboard puts focus on grok's row, and Escape
    // returns focus to the menu button.
    const AccessibilityOn reader;
    m_preferences.setString(RootViewModel::providerKey, "grok");
    open();
    // Focus comes with a tab reason, so Space opens the popover as a keyboard user would.
    view.find(QStringLiteral("providerMenuButton"))->forceActiveFocus(Qt::TabFocusReason);
    view.pressKey(Qt::Key_Space);
    view.settle();
    ASSERT_TRUE(view.property("providerPopover", "opened").toBool());
    QQuickItem *popover = AccessiblePopup::itemOf(view.findObject(QStringLiteral("providerPopover")));
    // dialogMismatch and dialogFocusMismatch return empty strings when the popover meets the
    // dialog role and focus checks.
    EXPECT_EQ(dialogMismatch(popover), "");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(popover)->text(QAccessible::Name), m_l.t("imageProvider"));
    EXPECT_EQ(dialogFocusMismatch(popover), "");
    EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("providerRow_grok")));
    view.pressKey(Qt::Key_Escape);
    view.settle();
    EXPECT_FALSE(view.property("providerPopover", "visible").toBool());
    EXPECT_EQ(view.window()->activeFocusItem(), view.find(QStringLiteral("providerMenuButton")));
}

// The application's own check and verified download, over an in-memory backend and storage.
TEST_F(RootViewTest, DownloadRevealsTheVerifiedFileAndNothingOnADigestMismatch)
{
    // Running version 1.4 build 20, so release 1.5 build 30 counts as newer.
    const AppInfoOverride info(AppInfo({{AppInfo::marketingVersionKey, "1.4"}, {AppInfo::buildNumberKey, "20"}}, false));
    const QByteArray image = QByteArray("release image ").repeated(100);
    // digest is the hex SHA-256 of the body served, and the latest-release answer advertises it.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
    const QUrl artifact(QStringLiteral("https://storage.example/releases/KOVRA_LUMERANT/KOVRA_LUMERANT_v1.5_build30-x86_64.AppImage"));
    // served is shared with the transport, so the test can change the bytes after the transport is
    // built.
    auto served = std::make_shared<QByteArray>(image);
    // The in-memory transport answers the latest-release path with JSON and the artifact URL with
    // the file. Any other request gets no answer (std::nullopt).
    auto transport = std::make_shared<InMemoryHttpTransport>([artifact, digest, served](const HttpRequest &request) -> std::optional<HttpResult> {
        if (request.url.path().endsWith(QStringLiteral("/releases/direct/latest"))) {
            const QJsonObject latest{{"version", "1.5"}, {"build", 30}, {"download_url", artifact.toString()}, {"sha256", digest}};
            return InMemoryHttpTransport::jsonResponse(request.url, 200, QJsonDocument(latest).toJson());
        }
        if (request.url != artifact)
            return std::nullopt;
        HttpResponse file;
        file.status = 200;
        file.url = request.url;
        file.headers = {{"Content-Type", "application/octet-stream"}};
        file.body = *served;
        return file;
    });
    QTemporaryDir downloads;
    // The standard source, built over the fake backend, the transport and a temporary downloads
    // folder, replaces m_update; rebuild makes the root use it.
    m_update = RootUpdateSource::standard(
        {QUrl(QStringLiteral("https://backend.example/v1")), transport, {"storage.example", "releases", "KOVRA_LUMERANT_v{version}_build{build}-x86_64", "AppImage"}, downloads.path()});
    rebuild();
    open();
    // No check is called here: the dialog comes up after rebuild and open by themselves.
    ASSERT_TRUE(turnUntil([&] { return view.property("updateAvailableDialog", "presented").toBool(); }));
    EXPECT_TRUE(view.property("updateAvailableDialog", "message").toString().contains("1.5.30"));
    // Only the check has reached the transport so far.
    EXPECT_EQ(transport->requests().size(), 1) << "nothing is downloaded before the button is pressed";

    // Past the grace, Return accepts the dialog and starts the download.
    pastGrace();
    view.pressKey(Qt::Key_Return);
    ASSERT_TRUE(turnUntil([&] { return !m_desktop.calls.isEmpty(); }));
    // Hidden files are listed too, so exactly one file of any kind must be in the folder.
    const QStringList files = QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(m_desktop.calls, QStringList{"reveal " + downloads.filePath(files[0])});

    *served = image + "!";
    root().downloadAutomaticDirectRelease(DirectLatestRelease{"1.5", 30, artifact, digest});
    ASSERT_TRUE(turnUntil([&] { return view.property("updateDownloadFailedDialog", "presented").toBool(); }));
    // After the mismatch nothing new is revealed, and the folder still holds only the first file.
    EXPECT_EQ(m_desktop.calls.size(), 1);
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden), files);
    // The failure leaves exactly one warning, which mentions the failed download.
    const QStringList warnings = view.takeWarnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("update download failed"));
    view.pressKey(Qt::Key_Return);
    view.settle();
    EXPECT_FALSE(root().showingAutomaticUpdateDownloadError());
}

// Images generated earlier are told on whatever page shows, by the engine of another page too. Show in
// the file manager shows the saved ones and puts the notice away; OK and Escape only put it away,
// and the keys go back to where they were.
TEST_F(RootViewTest, StagedAnswersDialogTellsWhatWasSavedOnAnyPage)
{
    m_preferences.setString(RootViewModel::pageKey, "history");
    open();
    // Tab puts focus on an item of the page; the dialog must hand focus back to it when it goes.
    view.pressKey(Qt::Key_Tab);
    QQuickItem *focusBefore = view.window()->activeFocusItem();
    ASSERT_NE(focusBefore, nullptr);
    const QString dialog = QStringLiteral("stagedAnswersDialog");
    const QString out = m_folder.filePath("output");
    const QString pending = m_folder.filePath("data/PendingResults");
    BatchViewModel &faceSwap = engine(LumerantWorkflow::faceSwap);
    // faceSwap's notice while history shows: two images saved to out, and one waiting in pending
    // for a folder that is not available.
    Access::setStagedAnswersNotice(faceSwap, StagedAnswersNotice{2, out, 1, "/media/disk/out", pending, {out}, {"/media/disk/out"}});
    view.settle();
    ASSERT_TRUE(view.property(dialog, "presented").toBool());
    EXPECT_EQ(shownPage(), "historyPage");
    EXPECT_EQ(view.property(dialog, "title").toString(), m_l.t("stagedAnswersTitle"));
    EXPECT_EQ(view.property(dialog, "message").toString(),
              "2 images generated earlier were saved to “" + out + "”.\n\n1 image generated earlier is waiting in “" + pending
                  + "” and will be saved once the folder “/media/disk/out” is available again.");
    EXPECT_EQ(view.property(dialog, "primaryTitle").toString(), m_l.t("showFinder"));
    EXPECT_EQ(view.property(dialog, "secondaryTitle").toString(), m_l.t("confirm"));

    // Show in file manager opens the saved folder, clears the notice and closes the dialog.
    clickInDialog(dialog, "inWindowDialogPrimary");
    ASSERT_TRUE(turnUntil([&] { return !m_engineServices.desktop.openedFolders.isEmpty(); }));
    EXPECT_EQ(m_engineServices.desktop.openedFolders, QList<QUrl>{QUrl::fromLocalFile(out)});
    EXPECT_FALSE(faceSwap.stagedAnswersNotice());
    EXPECT_FALSE(view.property(dialog, "presented").toBool());

    // Escape leaves the saved images where they are; so does OK, the only button while none was saved.
    struct Row
    {
        const char *name;
        StagedAnswersNotice notice;
        std::function<void()> put;
    };
    // Escape and OK each put the notice away, with or without a Show button beside them. The
    // folder count stays at the one opened by Show.
    const Row rows[] = {
        {"Escape beside Show", {1, out, 0, {}, {}, {out}, {}}, [&] { pastGrace(); view.pressKey(Qt::Key_Escape); }},
        {"OK beside Show", {1, out, 0, {}, {}, {out}, {}}, [&] { clickInDialog(dialog, "inWindowDialogSecondary"); }},
        {"Escape on OK alone", {0, {}, 1, {}, pending, {}, {{}}}, [&] { pastGrace(); view.pressKey(Qt::Key_Escape); }},
        {"OK alone", {0, {}, 1, {}, pending, {}, {{}}}, [&] { clickInDialog(dialog, "inWindowDialogPrimary"); }},
    };
    for (const Row &row : rows) {
        BatchViewModel &prompt = engine(LumerantWorkflow::promptOnly);
        Access::setStagedAnswersNotice(prompt, row.notice);
        view.settle();
        ASSERT_TRUE(view.property(dialog, "presented").toBool()) << row.name;
        // A secondary button exists only when something was saved.
        EXPECT_EQ(view.property(dialog, "secondaryTitle").toString().isEmpty(), row.notice.saved == 0) << row.name;
        row.put();
        view.settle();
        EXPECT_FALSE(prompt.stagedAnswersNotice()) << row.name;
        EXPECT_FALSE(view.property(dialog, "presented").toBool()) << row.name;
        EXPECT_EQ(m_engineServices.desktop.openedFolders.size(), 1) << row.name;
        // Each time, focus returns to the item focused before the first dialog.
        EXPECT_EQ(view.window()->activeFocusItem(), focusBefore) << row.name;
    }
}

// A dialog that comes of itself (what the launch found, as its pass ends) lets what is already on its
// way reach the page for its first moment: a press of Restore restores, under the dialog that came up
// as it was pressed, and a key goes where the keys were. After that moment the dialog takes both.
TEST_F(RootViewTest, AnUnaskedDialogLetsInputOnItsWayReachThePageForItsFirstMoment)
{
    m_preferences.setString(RootViewModel::pageKey, "promptOnly");
    BatchViewModel &prompt = engine(LumerantWorkflow::promptOnly);
    ImageJob done;
    done.sourcePath = ImageJob::promptOnlySourcePath;
    done.status = JobStatus::completed;
    // A saved snapshot with one completed job, followed by an empty queue, makes the page offer
    // Restore once it loads.
    Access::setJobs(prompt, {done});
    Access::setFolder(prompt, QUrl::fromLocalFile(m_folder.path()));
    ASSERT_TRUE(prompt.saveCurrent());
    // Waits until the snapshot file is on disk before the queue is emptied.
    ASSERT_TRUE(turnUntil([&] { return QFile::exists(m_folder.filePath("data/" + Persistence::activeSnapshotName(LumerantWorkflow::promptOnly))); }));
    Access::setJobs(prompt, {});
    open();
    ASSERT_TRUE(view.isVisible("restoreButton"));
    QQuickItem *restore = view.find("restoreButton");
    // Restore's centre in scene coordinates, kept both to click it later and to check that the
    // dialog does not move it.
    const QPointF offer = restore->mapToScene(QPointF(restore->width() / 2, restore->height() / 2));
    view.pressKey(Qt::Key_Tab);
    QQuickItem *focusBefore = view.window()->activeFocusItem();

    const QString dialog = QStringLiteral("stagedAnswersDialog");
    const QString out = m_folder.filePath("output");
    // The notice arrives with no user action, which starts its grace period.
    Access::setStagedAnswersNotice(prompt, StagedAnswersNotice{1, out, 0, {}, {}, {out}, {}});
    view.settle();
    ASSERT_TRUE(view.property(dialog, "presented").toBool());
    EXPECT_EQ(restore->mapToScene(QPointF(restore->width() / 2, restore->height() / 2)), offer) << "the offer moved";
    // During the grace the dialog leaves focus where it was.
    EXPECT_EQ(view.window()->activeFocusItem(), focusBefore) << "the dialog took the keys at once";
    // Escape in the grace reaches the page, not the dialog, which stays up.
    view.pressKey(Qt::Key_Escape);
    EXPECT_TRUE(view.property(dialog, "presented").toBool()) << "a key on its way put the dialog away";
    // A click on Restore during the grace goes through to the page and restores the job, while the
    // dialog stays up.
    QTest::mouseClick(view.window(), Qt::LeftButton, {}, offer.toPoint());
    ASSERT_TRUE(turnUntil([&] { return prompt.jobs().size() == 1; })) << "the press of Restore was lost";
    EXPECT_TRUE(view.property(dialog, "presented").toBool()) << "the press reached the dialog";

    // Its moment over, the dialog has the keys and keeps the page out of reach.
    Access::setJobs(prompt, {});
    view.settle();
    pastGrace();
    EXPECT_EQ(view.window()->activeFocusItem()->objectName(), "inWindowDialogPrimary");
    ASSERT_TRUE(view.isVisible("restoreButton"));
    // The same click now stops at the dialog, so the queue stays empty.
    QTest::mouseClick(view.window(), Qt::LeftButton, {}, offer.toPoint());
    view.settle();
    EXPECT_TRUE(prompt.jobs().isEmpty()) << "the page took a click through the dialog";
    // Escape now closes the dialog and clears the notice.
    view.pressKey(Qt::Key_Escape);
    view.settle();
    EXPECT_FALSE(view.property(dialog, "presented").toBool());
    EXPECT_FALSE(prompt.stagedAnswersNotice());
}

// Every t("key") call in the two QML resources must have non-empty text in each of the four
// languages.
TEST(RootViewTexts, EveryKeyOfTheRootScreensExistsInAllFourLanguages)
{
    // \b stops a t that follows a letter, digit or underscore, as in qt(, from counting as a call.
    // Only literal keys of ASCII letters, digits and underscores are matched, so keys built at run
    // time are not checked.
    const QRegularExpression call(QStringLiteral(R"re(\bt\("([A-Za-z0-9_]+)"\))re"));
    for (const char *file : {":/Lumerant/Views/qml/RootView.qml", ":/Lumerant/Views/qml/GenerationFailureWindow.qml"}) {
        QFile source(QString::fromLatin1(file));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << file;
        const QString text = QString::fromUtf8(source.readAll());
        int keys = 0;
        for (const QRegularExpressionMatch &match : call.globalMatch(text)) {
            ++keys;
            for (AppLanguage language : {AppLanguage::zhHans, AppLanguage::ko, AppLanguage::en, AppLanguage::ja}) {
                const std::optional<QString> found = LocalizationTable::builtIn().text(match.captured(1), language);
                EXPECT_TRUE(found && !found->isEmpty()) << match.captured(1).toStdString() << " in " << rawValue(language).toStdString();
            }
        }
        // Each file must give at least one key, so a file in which the pattern finds nothing fails
        // instead of passing with no checks.
        EXPECT_GT(keys, 0) << file;
    }
}

} // namespace
} // namespace lumerant::test

namespace lumerant::test {
namespace {

using Access = BatchViewModelTestAccess;

// Runs once for each language and appearance pair; RootFixture supplies the models and fakes.
class RootScreenshots : public ::testing::TestWithParam<ScreenshotVariant>, protected RootFixture
{
protected:
    ViewHarness view;
};

// Each scene of the window in the four languages, light and dark, for review in build/screenshots.
TEST_P(RootScreenshots, RendersTheWindowsScenes)
{
    // Each variant holds a language name and an appearance name, both used as plain text.
    const auto [language, appearance] = GetParam();
    m_l.setSelected(QString::fromLatin1(language));
    view.stores().setLanguage(QString::fromLatin1(language));
    view.stores().setAppearance(QString::fromLatin1(appearance));
    install(view);
    ASSERT_NE(view.load(QStringLiteral("Lumerant.Views"), QStringLiteral("RootView")), nullptr);
    view.settle();
    // Files are named from a stem such as root-en-dark- followed by the scene.
    const QString stem = QStringLiteral("root-%1-%2-").arg(QString::fromLatin1(language), QString::fromLatin1(appearance));
    EXPECT_FALSE(view.text("sidebarAccountSubtitle").isEmpty());
    view.savePng(stem + "signed-out");
    view.click("sidebarAccountButton");
    view.settle();
    EXPECT_TRUE(view.isVisible("accountSheet"));
    view.savePng(stem + "account-sheet");
    root().setShowingAccount(false);
    view.settle();

    // The fake account becomes signed in with a resolved balance of 1280 credit units, and the
    // change is emitted so the sidebar redraws.
    m_account.state.isSignedIn = true;
    m_account.state.isAccountStatusResolved = true;
    m_account.state.availableCreditUnits = 1280;
    Q_EMIT m_account.changed();
    view.settle();
    view.savePng(stem + "signed-in");
    // The window's smallest size.
    view.resizeWindow(QSize(980, 680));
    view.settle();
    view.savePng(stem + "smallest");
    // Back to a larger size for the remaining scenes.
    view.resizeWindow(QSize(1180, 763));
    view.settle();

    view.click("providerMenuButton");
    view.settle();
    EXPECT_TRUE(view.isVisible("modelRow_automatic"));
    view.savePng(stem + "provider-menu");
    // Escape closes the popover before the failure sheet is shown.
    view.pressKey(Qt::Key_Escape);

    // A long run of one reason reads as ranges.
    QStringList reasons;
    // Of 1200 failures, entries 5 and 17 share one reason and 30 has a marked-up one, so the
    // timeout reason's numbers break into runs around them.
    for (int index = 1; index <= 1200; ++index)
        reasons.append(index == 5 || index == 17 ? "The service refused the request: content policy."
                                                 : index == 30 ? "<b>Upload failed</b>\nThe file could not be read."
                                                               : "Timed out after 240 s.");
    setFailures(engine(LumerantWorkflow::promptOnly), notice(reasons));
    view.settle();
    EXPECT_TRUE(view.isVisible("generationFailureWindow"));
    view.savePng(stem + "failure-window");
    // Each dialog is put away after its capture, so the next scene shows alone.
    root().closeFailure();

    m_releases.latest = release("1.5", 30);
    root().checkAutomaticDirectUpdate();
    // The dialog fades in.
    ASSERT_TRUE(turnUntil([&] { return view.property("updateAvailableDialog", "opacity").toDouble() == 1.0; }));
    view.savePng(stem + "update-dialog");
    root().closeAutomaticUpdate();

    // The notice is filled through addSaved and setWaiting: three saved files in different folders
    // and two folders waiting.
    StagedAnswersNotice staged;
    staged.addSaved({"/home/mika/Pictures/Lumerant/AI_OUTPUT/a.jpg", "/media/disk/out/AI_OUTPUT/b.jpg", "/srv/shots/c.jpg"});
    staged.setWaiting({"/media/usb/out", "/media/disk/out"}, "/home/mika/.local/share/Lumerant/PendingResults");
    Access::setStagedAnswersNotice(engine(LumerantWorkflow::faceSwap), staged);
    ASSERT_TRUE(turnUntil([&] { return view.property("stagedAnswersDialog", "opacity").toDouble() == 1.0; }));
    view.savePng(stem + "staged-answers-dialog");
    root().closeStagedAnswers();

    // The missing-folder alert is raised on promptOnly, the page shown, with its localized text.
    Access::setAlert(engine(LumerantWorkflow::promptOnly), QStringLiteral("outputLocationInvalid"),
                     m_l.t(QStringLiteral("outputLocationInvalid")));
    ASSERT_TRUE(turnUntil([&] { return view.property("engineAlertDialog", "opacity").toDouble() == 1.0; }));
    view.savePng(stem + "missing-folder-alert");
}

// Eight instances, each of the four languages in light and dark; screenshotVariantName names each
// one.
INSTANTIATE_TEST_SUITE_P(LanguagesAndAppearances, RootScreenshots,
                         ::testing::Values(ScreenshotVariant{"zhHans", "light"}, ScreenshotVariant{"zhHans", "dark"},
                                           ScreenshotVariant{"ko", "light"}, ScreenshotVariant{"ko", "dark"},
                                           ScreenshotVariant{"en", "light"}, ScreenshotVariant{"en", "dark"},
                                           ScreenshotVariant{"ja", "light"}, ScreenshotVariant{"ja", "dark"}),
                         screenshotVariantName);

} // namespace
} // namespace lumerant::test
