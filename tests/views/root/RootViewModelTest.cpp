/*
 * Tests RootViewModel through RootFixture, which supplies the preferences, the account and release
 * fakes, the engines, the localizer and helpers such as setFailures, notice, stored and turnUntil.
 * Each test changes a fake or an engine, often through BatchViewModelTestAccess. It then reads the
 * root's properties to see which page, sheet or dialog it presents, and what it writes back to the
 * preferences. Outcomes that arrive later, such as storage failures, update checks and downloads,
 * are awaited with turnUntil, whose result the tests assert. A second suite checks how
 * RootUpdateSource::standard reads the running version from an overridden AppInfo.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QGuiApplication>
#include <QClipboard>
#include <QTemporaryDir>

#include <QCoroTask>

#include "base/AppInfo.h"
#include "base/PendingWrites.h"
#include "base/Preferences.h"
#include "engine/BatchViewModel.h"
#include "library/LibraryStore.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "support/NotifySignals.h"
#include "views/root/RootTestSupport.h"

namespace lumerant {

namespace test {
namespace {

using Access = BatchViewModelTestAccess;

// The body is empty: root(), engine(), m_preferences, m_l and the fakes all come from RootFixture,
// and gtest's Test base only adds the test lifecycle.
class RootViewModelTest : public ::testing::Test, protected RootFixture
{
};

// Only restorable pages survive appeared(). An empty value, "Presets" (the presets page with a
// capital P), the recharge page and a 10,000-character string all fall back to promptOnly, while
// history is kept. Page names are therefore matched with case.
TEST_F(RootViewModelTest, AppearanceAndSelectPageKeepOnlyRestorablePages)
{
    struct Case
    {
        // Each stored value goes through toString before it is written, so only its text reaches
        // the preference.
        QVariant stored;
        QString after;
    };
    for (const Case &c : std::vector<Case>{{"", "promptOnly"},
                                           {"Presets", "promptOnly"},
                                           {"recharge", "promptOnly"},
                                           {QString(10'000, 'x'), "promptOnly"},
                                           {"history", "history"}}) {
        // Each row writes the preference and then calls appeared(), so the page is read back from
        // the stored value and not from the previous row.
        m_preferences.setString(RootViewModel::pageKey, c.stored.toString());
        root().appeared();
        EXPECT_EQ(root().page(), c.after);
    }
    // An integer under the page key is not a page name. After appeared() the key reads back as
    // promptOnly, so the root rewrites the preference rather than leave the bad value in place.
    m_preferences.setInteger(RootViewModel::pageKey, 3);
    root().appeared();
    EXPECT_EQ(stored(RootViewModel::pageKey), "promptOnly");

    // selectPage takes a QVariant. A string names a page, while the number and the empty variant
    // below leave the page as it was, which is why it still reads settings after them.
    root().selectPage(QString("settings"));
    EXPECT_EQ(root().routedPage(), "settings");
    root().selectPage(42);
    root().selectPage(QVariant());
    EXPECT_EQ(root().page(), "settings");
    // recharge cannot be reached by name through selectPage; it lands on promptOnly instead.
    root().selectPage(QString("recharge"));
    EXPECT_EQ(root().page(), "promptOnly");

    // showRecharge is the route to recharge. routedPage becomes recharge, no sidebar row is
    // selected, and the active view model is the prompt-only engine.
    root().showRecharge();
    EXPECT_EQ(root().routedPage(), "recharge");
    EXPECT_EQ(root().sidebarSelection(), "");
    EXPECT_EQ(&root().activeViewModel(), &engine(LumerantWorkflow::promptOnly));
}

// Two engines asking for sign-in in a row must open the account sheet only once, and the root must
// clear both requiresSignIn flags.
TEST_F(RootViewModelTest, TwoSignInRequestsOpenOneSheetAndClearBothFlags)
{
    int opened = 0;
    bool wasShowing = false;
    QObject::connect(&root(), &RootViewModel::showingAccountChanged, [&] {
        // Counts only false-to-true changes of showingAccount, so a second change signal while the
        // sheet already shows does not count as a second opening.
        opened += root().showingAccount() && !wasShowing ? 1 : 0;
        wasShowing = root().showingAccount();
    });
    engine(LumerantWorkflow::promptOnly).setRequiresSignIn(true);
    engine(LumerantWorkflow::faceSwap).setRequiresSignIn(true);
    EXPECT_TRUE(root().showingAccount());
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(engine(LumerantWorkflow::promptOnly).requiresSignIn());
    EXPECT_FALSE(engine(LumerantWorkflow::faceSwap).requiresSignIn());
}

// An engine's alert is presented only while that engine's page is shown. Raised on faceSwap while
// presets shows, it stays hidden until faceSwap is selected.
TEST_F(RootViewModelTest, EngineAlertFollowsThePageShown)
{
    root().setPage("presets");
    // The alert has both a key ("confirm") and stored text. The presented message is the localized
    // key, so the key wins over the text.
    Access::setAlert(engine(LumerantWorkflow::faceSwap), QString("confirm"), QString("stored text"));
    EXPECT_FALSE(root().alertPresented());
    root().setPage("faceSwap");
    EXPECT_TRUE(root().alertPresented());
    EXPECT_EQ(root().alertMessage(), m_l.t("confirm"));
    // Confirming reaches the engine itself: its alert key is null afterwards, not merely hidden by
    // the root.
    root().confirmAlert();
    EXPECT_FALSE(root().alertPresented());
    EXPECT_TRUE(engine(LumerantWorkflow::faceSwap).alertKeyText().isNull());
}

// A sign-in error is a window-wide dialog that gives way while the account sheet shows, since that
// sheet shows the error itself.
TEST_F(RootViewModelTest, SignInErrorWaitsWhileTheAccountSheetShowsIt)
{
    // The markup passes through unchanged; signInErrorMessage returns the same string.
    m_account.error = "<b>denied</b>";
    Q_EMIT m_account.changed();
    EXPECT_TRUE(root().signInErrorPresented());
    EXPECT_EQ(root().signInErrorMessage(), "<b>denied</b>");
    root().setShowingAccount(true);
    EXPECT_FALSE(root().signInErrorPresented());
    root().setShowingAccount(false);
    // The sheet is closed first; confirming then leaves the dialog not presented.
    root().confirmSignInError();
    EXPECT_FALSE(root().signInErrorPresented());
}

// The failure sheet belongs to the engine that opened it, not to the page. A page change under it
// keeps faceSwap's entries, and closing it clears only faceSwap's notice.
TEST_F(RootViewModelTest, FailureSheetStaysWithTheEngineThatOpenedIt)
{
    root().setPage("faceSwap");
    BatchViewModel &faceSwap = engine(LumerantWorkflow::faceSwap);
    BatchViewModel &prompt = engine(LumerantWorkflow::promptOnly);
    // Prompt-only's notice is set first, but its page is not shown, so the sheet opens for
    // faceSwap, whose page is current.
    setFailures(prompt, notice({"prompt failure"}));
    setFailures(faceSwap, notice({"a", "b"}));
    ASSERT_TRUE(root().failurePresented());
    // With two failures the summary uses failureWindowMultiple, with %d replaced by 2.
    EXPECT_EQ(root().failureSummary(), m_l.t("failureWindowMultiple").replace("%d", "2"));

    // The page changes under the sheet: nothing is cleared and the sheet still shows face swap.
    root().setPage("presets");
    // copiedError writes each failure as #n, two spaces and the reason, with a blank line between
    // entries.
    EXPECT_EQ(root().copiedError(), "#1  a\n\n#2  b");
    root().closeFailure();
    EXPECT_FALSE(faceSwap.failureNotice());
    EXPECT_TRUE(prompt.failureNotice());
    // The prompt-only engine's notice is for the page now shown: its sheet opens next.
    EXPECT_TRUE(root().failurePresented());
    // The copy now holds prompt-only's single entry, numbered #1.
    EXPECT_EQ(root().copiedError(), "#1  prompt failure");
}

// A failure that arrives while the account sheet shows waits for the sheet to close. Retry is
// refused while the engine runs. Copying keeps long and marked-up reasons exactly as they are.
TEST_F(RootViewModelTest, FailureSheetWaitsForTheAccountSheetAndRetryNeedsAnIdleEngine)
{
    BatchViewModel &prompt = engine(LumerantWorkflow::promptOnly);
    root().setShowingAccount(true);
    setFailures(prompt, notice({"x"}));
    EXPECT_FALSE(root().failurePresented());
    root().setShowingAccount(false);
    ASSERT_TRUE(root().failurePresented());
    // A single failure titles the button retryThis; more than one uses retry, as the next test
    // shows.
    EXPECT_EQ(root().retryTitle(), m_l.t("retryThis"));

    // Marking the engine as running with a fresh id disables Retry, so retryFailure does nothing
    // and the notice remains.
    Access::setRunning(prompt, QUuid::createUuid());
    EXPECT_FALSE(root().retryEnabled());
    root().retryFailure();
    EXPECT_TRUE(prompt.failureNotice());
    // std::nullopt marks the engine idle again, which lets the later retry through.
    Access::setRunning(prompt, std::nullopt);

    // A 100,000-character reason followed by markup shows that copying neither cuts the text short
    // nor strips tags.
    const QString reasons = QString(100'000, 'r') + "\n<i>markup</i>";
    GenerationFailureNotice grown = *prompt.failureNotice();
    // The new entry carries number 9, so the copy reads #1 then #9. Numbering comes from each
    // failure's own index, not from its position in the list.
    grown.failures.append({QUuid::createUuid(), 9, reasons});
    setFailures(prompt, grown);
    root().copyFailure();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "#1  x\n\n#9  " + reasons);
    // With the engine idle, Retry goes through and the notice is cleared.
    root().retryFailure();
    EXPECT_FALSE(prompt.failureNotice());
}

// The window lists what is still failed: an entry goes once its job is saved (a pass committed the
// answer it waited for) or put back, the window with the last one, and Retry sends only those left.
TEST_F(RootViewModelTest, TheFailureWindowFollowsTheJobsStillFailed)
{
    BatchViewModel &prompt = engine(LumerantWorkflow::promptOnly);
    // Three failures on the prompt-only engine: one for "folder" and two sharing "refused".
    setFailures(prompt, notice({"folder", "refused", "refused"}));
    ASSERT_TRUE(root().failurePresented());
    QList<ImageJob> jobs = prompt.jobs();
    // Completing job 0 removes its entry. The copy then groups #2 and #3 under their shared
    // reason, and the summary switches to failureWindowSameReason with a count of 2.
    jobs[0].status = JobStatus::completed;
    Access::setJobs(prompt, jobs);
    EXPECT_EQ(root().copiedError(), "#2, #3  refused");
    EXPECT_EQ(root().failureSummary(), m_l.t("failureWindowSameReason").replace("%d", "2"));
    EXPECT_EQ(root().retryTitle(), m_l.t("retry"));

    // With one failed job left, the button reads retryThis.
    jobs[1].status = JobStatus::completed;
    Access::setJobs(prompt, jobs);
    EXPECT_EQ(root().retryTitle(), m_l.t("retryThis"));
    // Retry sends only the jobs still failed; job 1, already completed, keeps its status.
    root().retryFailure();
    EXPECT_FALSE(prompt.failureNotice());
    EXPECT_EQ(prompt.jobs()[1].status, JobStatus::completed) << "a saved job is not sent again";

    // A fresh single failure, then an empty job list: with nothing failed, the sheet closes and
    // the engine's notice goes with it.
    setFailures(prompt, notice({"folder"}));
    ASSERT_TRUE(root().failurePresented());
    Access::setJobs(prompt, {});
    EXPECT_FALSE(root().failurePresented());
    EXPECT_FALSE(prompt.failureNotice()) << "nothing was left to tell";
}

// A failed write of the data folder reaches the engine and the library alike: the window shows
// its message once, and confirming it clears both.
TEST_F(RootViewModelTest, OneDialogSaysOneThing)
{
    // The library's storage failure and an engine alert with the same text make a single dialog.
    // While the storage error shows, the duplicate alert is not presented, and confirmStorageError
    // clears it in the engine too.
    BatchViewModel &prompt = engine(LumerantWorkflow::promptOnly);
    const QString message = QStringLiteral("The data folder is read-only.");
    // The preset save is started and its bool result discarded; the failure given to answerNext
    // below answers its write.
    QCoro::connect(m_library.savePreset(PromptPreset{}), m_root.get(), [](bool) {});
    m_documents->answerNext(PersistenceWriteResult::failed(message));
    // The storage error arrives asynchronously, so the test waits until the root presents it.
    ASSERT_TRUE(turnUntil([this] { return root().storageErrorPresented(); }));
    // No key and the same text as the storage message, so this alert repeats the dialog already
    // open.
    Access::setAlert(prompt, std::nullopt, message);
    EXPECT_FALSE(root().alertPresented());
    root().confirmStorageError();
    EXPECT_FALSE(root().storageErrorPresented());
    // Confirming the storage error also cleared the engine's copy, so it does not appear once the
    // storage dialog goes.
    EXPECT_TRUE(prompt.alertText().isNull());
    EXPECT_FALSE(root().alertPresented());

    // A different message is a dialog of its own.
    Access::setAlert(prompt, std::nullopt, QStringLiteral("No supported images found"));
    // A different message is presented on its own, with confirm as its only button and an empty
    // secondary title.
    EXPECT_TRUE(root().alertPresented());
    EXPECT_EQ(root().alertPrimaryTitle(), m_l.t("confirm"));
    EXPECT_TRUE(root().alertSecondaryTitle().isEmpty());
}

// The notice of images generated earlier is the window's: it opens for an engine whose page is not
// shown, stays with that engine while pages change, and the next engine's follows once it goes.
TEST_F(RootViewModelTest, StagedAnswersNoticeOpensForAnyEngineOneAtATime)
{
    // Presets is shown, so neither engine's page is on screen when its notice arrives.
    root().setPage("presets");
    BatchViewModel &faceSwap = engine(LumerantWorkflow::faceSwap);
    BatchViewModel &product = engine(LumerantWorkflow::productModel);
    // AnnouncedChanges records the notify signals the root emits; take() hands back those
    // collected so far.
    AnnouncedChanges announced(root());
    // productModel's notice has two images saved to /out and none waiting. It opens even though
    // presets is shown.
    Access::setStagedAnswersNotice(product, StagedAnswersNotice{2, "/out", 0, {}, {}, {"/out"}, {}});
    ASSERT_TRUE(root().stagedAnswersPresented());
    // The four staged-answers read-outs are each announced once, in this order.
    EXPECT_EQ(announced.take(), QStringList({"stagedAnswersMessageChanged", "stagedAnswersPresentedChanged",
                                             "stagedAnswersPrimaryTitleChanged", "stagedAnswersSecondaryTitleChanged"}));
    // The message is whatever RootRules::stagedAnswersMessage builds from the engine's notice and
    // the localizer.
    EXPECT_EQ(root().stagedAnswersMessage(), RootRules::stagedAnswersMessage(*product.stagedAnswersNotice(), m_l));
    EXPECT_EQ(root().stagedAnswersPrimaryTitle(), m_l.t("showFinder"));
    EXPECT_EQ(root().stagedAnswersSecondaryTitle(), m_l.t("confirm"));

    // Another engine's notice waits, also once its page is shown.
    Access::setStagedAnswersNotice(faceSwap, StagedAnswersNotice{0, {}, 1, {}, "/data/PendingResults", {}, {{}}});
    root().setPage("faceSwap");
    EXPECT_EQ(root().stagedAnswersPrimaryTitle(), m_l.t("showFinder"));
    // The engine's notice grows while it shows: the message follows.
    Access::setStagedAnswersNotice(product, StagedAnswersNotice{3, "/out", 0, {}, {}, {"/out"}, {}});
    EXPECT_TRUE(root().stagedAnswersMessage().startsWith("3 images"));

    // Closing clears productModel's notice, and faceSwap's queued notice is presented next.
    root().closeStagedAnswers();
    EXPECT_FALSE(product.stagedAnswersNotice());
    ASSERT_TRUE(root().stagedAnswersPresented());
    EXPECT_TRUE(root().stagedAnswersMessage().startsWith("1 image generated earlier is waiting"));
    // Nothing was saved: OK alone, and it only puts the notice away.
    EXPECT_EQ(root().stagedAnswersPrimaryTitle(), m_l.t("confirm"));
    EXPECT_EQ(root().stagedAnswersSecondaryTitle(), QString());
    // confirmStagedAnswers clears faceSwap's notice without opening any folder. With nothing
    // presented, the message reads as an empty string.
    root().confirmStagedAnswers();
    EXPECT_FALSE(faceSwap.stagedAnswersNotice());
    EXPECT_FALSE(root().stagedAnswersPresented());
    EXPECT_TRUE(m_engineServices.desktop.openedFolders.isEmpty());
    EXPECT_EQ(root().stagedAnswersMessage(), QString());
}

// Choosing a provider stores it, resets the model to automatic and closes the menu. Stored values
// that match no known provider or model read back as defaults without being rewritten.
TEST_F(RootViewModelTest, ProviderRowsWriteThePreferencesAndCloseTheMenu)
{
    root().setProviderMenuPresented(true);
    m_preferences.setString(RootViewModel::providerKey, "animeapi");
    m_preferences.setString(RootViewModel::modelKey, "ultra");
    root().chooseProvider("grok");
    EXPECT_EQ(stored(RootViewModel::providerKey), "grok");
    // The earlier model ultra gives way to automatic because the provider changed.
    EXPECT_EQ(stored(RootViewModel::modelKey), "automatic");
    EXPECT_FALSE(root().isProviderMenuPresented());

    root().setProviderMenuPresented(true);
    // A model chosen under grok does not survive the switch to animeapi; the model key is back to
    // automatic.
    root().chooseModel("grok-imagine-image");
    root().chooseProvider("animeapi");
    EXPECT_EQ(stored(RootViewModel::modelKey), "automatic");

    // "Grok" with a capital G is not a known provider, so selectedImageProvider falls back to
    // openAI and the unknown model to automatic. Both stored strings stay as they were written.
    m_preferences.setString(RootViewModel::providerKey, "Grok");
    m_preferences.setString(RootViewModel::modelKey, "ultra-max");
    EXPECT_EQ(root().selectedImageProvider(), ImageProvider::openAI);
    EXPECT_EQ(root().selectedImageModel(), ImageModelChoice::automatic);
    EXPECT_EQ(stored(RootViewModel::providerKey), "Grok");
    // providerRows is a list of maps whose "models" entry lists that provider's models: three
    // rows, with two models in the first.
    EXPECT_EQ(root().providerRows().size(), 3);
    EXPECT_EQ(root().providerRows()[0].toMap()["models"].toList().size(), 2);
}

// Each step, on the root the previous one left, announces exactly the read-outs it moves, each
// once; a step that moves nothing announces nothing.
TEST_F(RootViewModelTest, EachStepAnnouncesOnlyTheReadOutsItMoves)
{
    struct Step
    {
        const char *name;
        std::function<void()> change;
        QStringList announced;
    };
    // Steps build on one another. Writing nonsense to the page key moves the page off faceSwap
    // without any appeared() call. Choosing a model also closes the menu opened just before. The
    // account sheet hides the sign-in error raised one step earlier.
    const QList<Step> steps{
        {"the page shown again", [&] { root().setPage("promptOnly"); }, {}},
        {"another workflow", [&] { root().setPage("faceSwap"); },
         {"activeEngineChanged", "pageChanged", "routedPageChanged", "sidebarSelectionChanged"}},
        {"an unknown page stored", [&] { m_preferences.setString(RootViewModel::pageKey, "nonsense"); },
         {"activeEngineChanged", "pageChanged", "routedPageChanged", "sidebarSelectionChanged"}},
        {"menu opened", [&] { root().setProviderMenuPresented(true); }, {"isProviderMenuPresentedChanged"}},
        {"another model", [&] { root().chooseModel("gpt-image-2"); },
         {"isProviderMenuPresentedChanged", "modelNameChanged", "providerRowsChanged"}},
        {"an unknown model", [&] { root().chooseModel("none"); }, {}},
        {"engine alert on a page not shown", [&] { Access::setAlert(engine(LumerantWorkflow::faceSwap), std::nullopt, QStringLiteral("x")); }, {}},
        {"engine alert on the page shown", [&] { Access::setAlert(engine(LumerantWorkflow::promptOnly), std::nullopt, QStringLiteral("x")); },
         {"alertMessageChanged", "alertPresentedChanged"}},
        {"sign-in error", [&] { m_account.error = "denied"; Q_EMIT m_account.changed(); },
         {"signInErrorMessageChanged", "signInErrorPresentedChanged"}},
        {"account sheet", [&] { root().setShowingAccount(true); }, {"showingAccountChanged", "signInErrorPresentedChanged"}},
        {"no update shown to close", [&] { root().closeAutomaticUpdate(); }, {}},
        {"no download error to confirm", [&] { root().confirmDownloadError(); }, {}},
    };
    // emittedNotifySignals runs the change and yields the notify signals it caused. Comparing the
    // whole list catches an extra signal, a missing one and a repeated one alike.
    for (const Step &step : steps)
        EXPECT_EQ(emittedNotifySignals(root(), step.change), step.announced) << step.name;
}

// The update dialog shows only for a release newer than the running one that was not announced
// before. Once shown, the release's candidate string is stored under noticeKey.
TEST_F(RootViewModelTest, UpdateIsAnnouncedOncePerNewerRelease)
{
    struct Case
    {
        const char *name;
        std::optional<DirectLatestRelease> latest;
        QString notice;
        bool shown;
    };
    const std::vector<Case> cases{
        {"newer build", release("1.4", 21), "", true},
        {"announced before", release("1.4", 21), "1.4.21", false},
        {"same build", release("1.4", 20), "", false},
        {"older", release("1.3", 99), "", false},
        {"newer version, joined text compares lower", release("1.4.1", 21), "", true},
        {"no release or an error", std::nullopt, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a rebuilt root, so a dialog from an earlier case does not carry
        // over.
        rebuild();
        m_preferences.setString(RootViewModel::noticeKey, c.notice);
        m_releases.latest = c.latest;
        root().checkAutomaticDirectUpdate();
        // The check completes asynchronously, so the case waits until the root stops checking
        // before reading the result.
        ASSERT_TRUE(turnUntil([&] { return !root().isCheckingAutomaticUpdate(); }));
        EXPECT_EQ(root().showingAutomaticUpdate(), c.shown);
        // A shown update stores its release candidate; otherwise the notice key keeps the value
        // the case wrote.
        EXPECT_EQ(stored(RootViewModel::noticeKey), c.shown ? RootRules::releaseCandidate(*c.latest) : c.notice);
        if (c.shown) {
            // %1 is the running version 1.4.20 and %2 the candidate built by
            // RootRules::releaseCandidate.
            EXPECT_EQ(root().automaticUpdateMessage(), m_l.t("updateAvailableMessage")
                                                           .replace("%1", "1.4.20")
                                                           .replace("%2", RootRules::releaseCandidate(*c.latest)));
        }
    }
}

// Accepting starts a download held open by downloadGate, and a check made during it shows nothing.
// Once the gate finishes, the file is revealed. Without a gate or a path, the next download
// reports an error instead.
TEST_F(RootViewModelTest, DownloadRevealsTheVerifiedFileOrReportsTheFailure)
{
    m_releases.latest = release("1.5", 30);
    root().checkAutomaticDirectUpdate();
    ASSERT_TRUE(turnUntil([&] { return root().showingAutomaticUpdate(); }));
    EXPECT_TRUE(m_desktop.calls.isEmpty());

    // A started QPromise the fake download can wait on, so the download stays in flight until
    // finish() is called.
    m_releases.downloadGate = std::make_shared<QPromise<void>>();
    m_releases.downloadGate->start();
    m_releases.downloadedPath = m_folder.path() + "/Lumerant.AppImage";
    root().acceptAutomaticUpdate();
    // Accepting hides the dialog at once, before the download ends.
    EXPECT_FALSE(root().showingAutomaticUpdate());
    // No check announces while the download runs, so no second download can be asked for.
    m_releases.latest = release("1.6", 31);
    root().checkAutomaticDirectUpdate();
    EXPECT_FALSE(root().showingAutomaticUpdate());
    m_releases.downloadGate->finish();
    ASSERT_TRUE(turnUntil([&] { return !root().isDownloadingAutomaticUpdate(); }));
    EXPECT_EQ(m_desktop.calls, QStringList{"reveal " + m_folder.path() + "/Lumerant.AppImage"});
    // The check made during the download did not reach the fake: only the first check and the
    // download of 1.5.30 are recorded.
    EXPECT_EQ(m_releases.requests, (QStringList{"check", "download 1.5.30"}));

    // With no gate and no downloaded path, the download ends in the error dialog, and no second
    // reveal happens.
    m_releases.downloadGate.reset();
    m_releases.downloadedPath.reset();
    root().downloadAutomaticDirectRelease(release("1.6", 31));
    ASSERT_TRUE(turnUntil([&] { return root().showingAutomaticUpdateDownloadError(); }));
    EXPECT_EQ(m_desktop.calls.size(), 1);
    root().confirmDownloadError();
    EXPECT_FALSE(root().showingAutomaticUpdateDownloadError());
}

// willTerminate adds writes for faceSwap's unsaved prompt draft. The pending count rises above its
// value before, then falls back to it once they finish.
TEST_F(RootViewModelTest, QuitWaitsForTheDraftWrites)
{
    engine(LumerantWorkflow::faceSwap).setPrompt("unsaved");
    const qsizetype before = m_pendingWrites.count();
    root().willTerminate();
    EXPECT_GT(m_pendingWrites.count(), before);
    EXPECT_TRUE(turnUntil([&] { return m_pendingWrites.count() == before; }));
}

// becameActive always asks the account to restore, and asks it to refresh only when the state says
// signed in, so the second call adds restore then refresh.
TEST_F(RootViewModelTest, BecomingActiveRestoresTheSessionAndRefreshesOnlyWhenSignedIn)
{
    root().becameActive();
    EXPECT_EQ(m_account.calls, QStringList{"restore"});
    m_account.state.isSignedIn = true;
    root().becameActive();
    EXPECT_EQ(m_account.calls, (QStringList{"restore", "restore", "refresh"}));
}

} // namespace
} // namespace test
} // namespace lumerant

namespace lumerant::test {
namespace {

// The running version the update check compares with: the build's values, else "0.0" and "0".
TEST(RootUpdateSourceTest, RunningVersionComesFromTheBuildWithFallbacks)
{
    struct Case
    {
        const char *name;
        QVariantMap values;
        QString marketing;
        QString build;
    };
    // The third case gives a number and a list, not text; both fall back like absent values.
    const std::vector<Case> cases{
        {"both present", {{AppInfo::marketingVersionKey, "1.4"}, {AppInfo::buildNumberKey, "20"}}, "1.4", "20"},
        {"both absent", {}, "0.0", "0"},
        {"not text", {{AppInfo::marketingVersionKey, 14}, {AppInfo::buildNumberKey, QVariantList{}}}, "0.0", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // info overrides the AppInfo that RootUpdateSource::standard reads while it is alive, so
        // each case sees only its own values.
        AppInfoOverride info(AppInfo(c.values, false));
        const RootUpdateSource source = RootUpdateSource::standard();
        EXPECT_EQ(source.marketingVersion, c.marketing);
        EXPECT_EQ(source.buildVersion, c.build);
    }
}

} // namespace
} // namespace lumerant::test
