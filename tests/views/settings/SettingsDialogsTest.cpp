/*
 * Exercises the settings page's dialogs and the work behind their buttons. Each test builds a page
 * with makePage, triggers a request, reads dialogs(), and presses dialogPrimary or dialogSecondary
 * with the dialog's number. The fixture's fakes answer on a later event-loop turn, so update
 * checks, downloads and folder opening are awaited with QTest::qWaitFor or settle before anything
 * is checked. The tests also cover which read-outs an operation announces, the percent-encoded
 * issue mail, the version-then-build update comparison, and the effects of work that finishes
 * after its page is destroyed.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QFile>

#include "model/HistoryRecord.h"
#include "support/NotifySignals.h"
#include "views/settings/SettingsPageFixture.h"

namespace lumerant::test {
namespace {

// Returns the built-in English table text for a key, whatever language the localizer has selected.
QString en(const char *key)
{
    return Localizer::tableText(QString::fromUtf8(key), AppLanguage::en);
}

// Mirrors FakeAccount::deletionText for English: the enum's integer value inside the pattern, so a
// key with value 0 gives "deletion-0-en".
QString deletion(SettingsAccount::DeletionText key)
{
    return QStringLiteral("deletion-%1-en").arg(int(key));
}

// One row: how to bring up a dialog on a fresh page, and every field the single shown dialog must
// carry. An empty string means that field is absent.
struct DialogCase
{
    const char *name;
    // Runs against a page that starts with no dialogs and must leave exactly one.
    std::function<void(SettingsPage &)> show;
    // The dialog's number, which the buttons take to name the dialog they act on.
    int number;
    QString title;
    QString message;
    QString icon;
    QString style;
    QString primary;
    QString primaryIcon;
    bool destructive;
    // Empty for a dialog with a single button; the secondary-press check at the end of the loop
    // branches on it.
    QString secondary;
};

class SettingsDialogsTest : public SettingsPageTest
{
protected:
    // Writes the three preference keys that make up an accepted consent. The tests treat version 5
    // as current and 4 as older.
    void storeConsent(qint64 version)
    {
        m_preferences.setInteger(QStringLiteral("aiDataConsentAcceptedVersion"), version);
        m_preferences.setDate(QStringLiteral("aiDataConsentAcceptedAt"), QDateTime::currentDateTimeUtc());
        m_preferences.setBoolean(QStringLiteral("aiDataDisclosureAccepted"), true);
    }

    // Stores one history record and blocks until the library's write finishes, so a page built
    // afterwards sees a record and enables clearing.
    void addHistory()
    {
        HistoryRecord record;
        record.id = QUuid::createUuid();
        record.date = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(QCoro::waitFor(m_library.addHistory(record)));
    }

    // Makes the fake report release() and runs one check to its end, which leaves the
    // update-available dialog (number 6) on the page. The ASSERT returns only from this helper.
    void foundRelease(SettingsPage &page)
    {
        m_updates->latest = std::optional<DirectLatestRelease>(release());
        page.checkForUpdates();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isCheckingUpdate(); }));
    }

    // Version 1.4.1 with build 21; the fixture runs 1.4 with build 20, so this release counts as
    // newer.
    static DirectLatestRelease release()
    {
        return {QStringLiteral("1.4.1"), 21, QUrl(QStringLiteral("https://downloads.example/r.AppImage")), QString(64, u'a')};
    }
};

TEST_F(SettingsDialogsTest, EachDialogShowsItsTextsSymbolStyleAndButtons)
{
    // Both update outcomes use number 6. The deletion-failed dialog appears from the account's
    // state change alone, with no request call. The data-folder row puts a file where the folder
    // belongs, so creating the folder fails.
    const QList<DialogCase> cases{
        {"clear history", [this](SettingsPage &page) { addHistory(); page.requestClearHistory(); },
         1, en("historyClearConfirmTitle"), en("historyClearConfirmMessage"), "trash.fill", "regular", en("clearHistory"), {}, true,
         en("cancel")},
        {"consent details", [](SettingsPage &page) { page.viewAIDataConsent(); }, 2, en("aiDataDisclosureTitle"),
         en("aiDataDisclosureMessage"), "lock.shield.fill", "wideCompact", en("close"), {}, false, {}},
        {"delete account", [this](SettingsPage &page) { m_account.set(m_account.signedIn, true); page.requestDeleteAccount(); },
         3, deletion(SettingsAccount::DeletionText::confirmTitle), deletion(SettingsAccount::DeletionText::confirmMessage),
         "trash.fill", "wideCompact", deletion(SettingsAccount::DeletionText::confirmAction), {}, true, en("cancel")},
        {"deletion failed", [this](SettingsPage &) { m_account.set(m_account.deletionError, std::optional(QStringLiteral("No network"))); },
         4, deletion(SettingsAccount::DeletionText::errorTitle), "No network", "trash.slash.fill", "regular", en("confirm"), {}, false, {}},
        {"revoke consent", [this](SettingsPage &page) { storeConsent(5); page.appeared(); page.requestRevokeAIDataConsent(); },
         5, en("revokeAIDataConsentTitle"), en("revokeAIDataConsentMessage"), "hand.raised.slash.fill", "regular",
         en("confirmRevokeAIDataConsent"), {}, true, en("cancel")},
        {"update found", [this](SettingsPage &page) { foundRelease(page); }, 6,
         en("updateAvailable"), en("updateAvailableMessage").replace("%1", "1.4").replace("%2", "1.4.1.21"), "arrow.down.circle.fill",
         "compact", en("downloadUpdate"), "arrow.down.circle.fill", false, en("close")},
        {"up to date", [this](SettingsPage &page) { m_updates->latest = std::optional<DirectLatestRelease>(); page.checkForUpdates(); EXPECT_TRUE(QTest::qWaitFor([&] { return !page.isCheckingUpdate(); })); },
         6, en("noPublicRelease"), en("noPublicReleaseMessage"), "checkmark.seal.fill", "compact", en("close"), {}, false, {}},
        {"data folder failed", [this](SettingsPage &page) {
             // The file stays on disk after the lambda closes its handle, so the folder path
             // remains occupied when openAppData runs.
             QFile blocker(m_folder.filePath(QStringLiteral("Lumerant")));
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
             page.openAppData();
         },
         7, en("openAppDataFailedTitle"), en("openAppDataFailedMessage"), "folder.badge.questionmark", "regular", en("confirm"), {}, false, {}},
    };
    for (const DialogCase &row : cases) {
        SCOPED_TRACE(row.name);
        // m_account is shared by every row and the deletion-failed row leaves an error set.
        // Without this reset, the next page would start with dialog 4 and fail the empty check.
        m_account.set(m_account.deletionError, std::optional<QString>());
        // A fresh page per row, so no dialog carries over from the previous row.
        const auto page = makePage();
        EXPECT_TRUE(page->dialogs().isEmpty());
        row.show(*page);
        const QList<SettingsDialog> shown = page->dialogs();
        ASSERT_EQ(shown.size(), 1);
        const SettingsDialog &d = shown.first();
        EXPECT_EQ(d.number, row.number);
        EXPECT_EQ(d.title, row.title);
        EXPECT_EQ(d.message, row.message);
        EXPECT_EQ(d.icon, row.icon);
        EXPECT_EQ(d.style, row.style);
        EXPECT_EQ(d.primaryTitle, row.primary);
        EXPECT_EQ(d.primaryIcon, row.primaryIcon);
        EXPECT_EQ(d.primaryIsDestructive, row.destructive);
        EXPECT_EQ(d.secondaryTitle, row.secondary);

        // Every button hides its dialog; none hides itself.
        page->dialogSecondary(d.number);
        if (!d.secondaryTitle.isEmpty())
            EXPECT_TRUE(page->dialogs().isEmpty());
        else
            EXPECT_EQ(page->dialogs().size(), 1) << "a dialog without a secondary button ignores it";
    }
}

// A single page runs all four primary actions in turn. History, sign-in and consent are set up
// before the page is built so it starts with each action available.
TEST_F(SettingsDialogsTest, PrimaryActionsDoTheirWorkAndClose)
{
    addHistory();
    m_account.set(m_account.signedIn, true);
    storeConsent(5);
    const auto page = makePage();
    // The revoke request further down relies on the consent the page reads on appearing.
    page->appeared();

    page->requestClearHistory();
    // The dialog closes at once, while the clearing itself finishes asynchronously.
    page->dialogPrimary(1);
    EXPECT_TRUE(page->dialogs().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_library.historyCount() == 0; }));
    EXPECT_FALSE(page->clearHistoryEnabled());
    // A reload waits for the clearing write: a write still queued when the application object
    // goes away blocks the process's exit.
    QCoro::waitFor(m_library.reloadHistory());
    EXPECT_EQ(m_library.historyCount(), 0);

    page->requestDeleteAccount();
    page->dialogPrimary(3);
    EXPECT_TRUE(page->dialogs().isEmpty());
    // The fake counts each deleteAccount call, which shows the primary button started exactly one
    // deletion.
    EXPECT_EQ(m_account.deletions, 1);

    // Setting an error through the account's state change raises dialog 4 with no request.
    m_account.set(m_account.deletionError, std::optional(QStringLiteral("Rejected")));
    page->dialogPrimary(4);
    // Comparing with nullopt checks the account's own field, which the page cleared through
    // clearAccountDeletionErrorMessage.
    EXPECT_EQ(m_account.deletionError, std::nullopt) << "dismissing clears the text, so it does not come back";
    EXPECT_TRUE(page->dialogs().isEmpty());

    // The granted text puts the stored version in place of %d.
    EXPECT_EQ(page->consentStatusText(), en("aiDataConsentGranted").replace("%d", "5"));
    page->requestRevokeAIDataConsent();
    page->dialogPrimary(5);
    EXPECT_TRUE(page->dialogs().isEmpty());
    // Revoking removes all three keys that storeConsent wrote, not only the version.
    for (const char *key : {"aiDataConsentAcceptedVersion", "aiDataConsentAcceptedAt", "aiDataDisclosureAccepted"})
        EXPECT_FALSE(m_preferences.contains(QString::fromLatin1(key))) << key;
    EXPECT_EQ(page->consentStatusText(), en("aiDataConsentNotGranted"));
    EXPECT_FALSE(page->revokeConsentEnabled());
}

TEST_F(SettingsDialogsTest, TheConsentRowAndTheDeleteRowFollowTheirState)
{
    // Each row gives a stored version (or none), the expected status line, and whether revoking is
    // offered. An older version still reads as granted but cannot be revoked.
    const QList<std::tuple<const char *, std::optional<qint64>, QString, bool>> consents{
        {"none", std::nullopt, en("aiDataConsentNotGranted"), false},
        {"current", 5, en("aiDataConsentGranted").replace("%d", "5"), true},
        {"older", 4, en("aiDataConsentGranted").replace("%d", "4"), false},
    };
    for (const auto &[name, version, status, revocable] : consents) {
        SCOPED_TRACE(name);
        // Removing only the version key is enough: storeConsent rewrites the other two keys, and
        // the "none" row runs first, when nothing is stored yet.
        m_preferences.remove(QStringLiteral("aiDataConsentAcceptedVersion"));
        if (version)
            storeConsent(*version);
        const auto page = makePage();
        page->appeared();
        EXPECT_EQ(page->consentStatusText(), status);
        EXPECT_EQ(page->revokeConsentEnabled(), revocable);
    }

    // The last row left version 4 stored, so this page offers no revoke dialog, and pressing
    // dialog 5's button must do nothing.
    const auto page = makePage();
    page->appeared();
    page->dialogPrimary(5);
    EXPECT_TRUE(page->dialogs().isEmpty()) << "a hidden dialog's button does nothing";

    // Attached before the account changes, so each take() returns only the announcements caused
    // since the previous take().
    AnnouncedChanges announced(*page);
    EXPECT_FALSE(page->isSignedIn());
    page->requestDeleteAccount();
    EXPECT_TRUE(page->dialogs().isEmpty()) << "signed out: no delete row";
    m_account.set(m_account.signedIn, true);
    EXPECT_EQ(announced.take(), QStringList{"isSignedInChanged"});
    // Another sign-in operation in progress disables the delete row on its own, without any
    // deletion running.
    m_account.set(m_account.working, true);
    EXPECT_EQ(announced.take(), QStringList{"deleteAccountEnabledChanged"});
    EXPECT_FALSE(page->deleteAccountEnabled()) << "another sign-in operation runs";
    m_account.set(m_account.deleting, true);
    EXPECT_TRUE(page->isDeletingAccount());
    EXPECT_EQ(page->accountDeletionWorking(), deletion(SettingsAccount::DeletionText::working));
    // Switching to ko changes the language argument the page passes to deletionText, so the title
    // (key value 0) becomes "deletion-0-ko".
    m_localizer.setSelected(QStringLiteral("ko"));
    EXPECT_EQ(page->accountDeletionTitle(), QStringLiteral("deletion-0-ko"));
}

// Each operation announces the read-outs it moves, each once, and nothing when it moves none.
TEST_F(SettingsDialogsTest, AnOperationAnnouncesOnlyTheReadOutsItMoves)
{
    struct Row
    {
        const char *name;
        std::function<void(SettingsPage &)> operation;
        QStringList announced;
    };
    // The second row shows that repeating the same dialog announces once. The third and fourth
    // rows show that pressing the button of a dialog that is not shown, or requesting clearing
    // with no history, announce nothing.
    const QList<Row> rows{
        {"a dialog", [](SettingsPage &p) { p.viewAIDataConsent(); }, {"dialogsChanged"}},
        {"the same dialog twice", [](SettingsPage &p) { p.viewAIDataConsent(); p.viewAIDataConsent(); }, {"dialogsChanged"}},
        {"a hidden dialog's button", [](SettingsPage &p) { p.dialogPrimary(4); }, {}},
        {"clearing without history", [](SettingsPage &p) { p.requestClearHistory(); }, {}},
        {"a service check", [](SettingsPage &p) { p.checkCloudService(); }, {"checkingServiceChanged"}},
        {"an update check", [](SettingsPage &p) { p.checkForUpdates(); }, {"isCheckingUpdateChanged"}},
    };
    for (const Row &row : rows) {
        // A fresh page per row, and the recorder is attached after construction, so only the
        // operation's own announcements are collected.
        const auto page = makePage();
        AnnouncedChanges announced(*page);
        row.operation(*page);
        EXPECT_EQ(announced.take(), row.announced) << row.name;
    }
}

TEST_F(SettingsDialogsTest, TheDataFolderIsTheDocumentsFolderCreatedWhenMissing)
{
    const auto page = makePage();
    // The folder is created synchronously, as the very next check shows, while showing it in the
    // file manager completes on a later turn.
    page->openAppData();
    const QString folder = m_folder.filePath(QStringLiteral("Lumerant"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_desktop->shownFolders.isEmpty(); }));
    EXPECT_EQ(m_desktop->shownFolders, QStringList{folder});
    // Lets the showFolder answer reach the page before checking that no failure dialog appeared.
    settle();
    EXPECT_TRUE(page->dialogs().isEmpty());
    EXPECT_TRUE(m_desktop->opened.isEmpty()) << "the folder goes to the file manager, not to a URL handler";

    // Without an injected folder the page opens the documents' own default folder.
    SettingsPageDependencies deps = dependencies();
    // A null dataFolder makes the page fall back to Persistence's default base folder.
    deps.dataFolder = nullptr;
    m_desktop->shownFolders.clear();
    SettingsPage standard(deps);
    standard.openAppData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_desktop->shownFolders.isEmpty(); }));
    EXPECT_EQ(m_desktop->shownFolders, QStringList{Persistence().base()});
    // The file manager's answer comes on a later turn: let it reach the page while the page lives.
    settle();
}

// Each failure says what went wrong: a folder that cannot be made is a matter of disk and
// permissions; a desktop without a file manager or file opener is said to be one.
TEST_F(SettingsDialogsTest, OpeningTheDataFolderNamesTheCauseOfAFailure)
{
    struct Row
    {
        const char *name;
        bool blocked; // a file stands where the folder belongs
        // What the fake desktop's showFolder answers. False stands for a desktop that cannot show
        // folders.
        bool shows;
        const char *message;
    };
    // The first row creates the folder but cannot show it. The second cannot create the folder,
    // and the file manager is never reached.
    const Row rows[] = {
        {"nothing can show a folder", false, false, "folderOpenerUnavailable"},
        {"the folder cannot be made", true, true, "openAppDataFailedMessage"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own place under the temporary folder, named after the row, so one
        // row's blocking file cannot affect the other.
        const QString place = m_folder.filePath(QString::fromLatin1(row.name));
        if (row.blocked) {
            QFile file(place);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        SettingsPageDependencies deps = dependencies();
        // The folder sits one level below place. When place is a file, creating the folder fails.
        deps.dataFolder = [place] { return place + QStringLiteral("/Lumerant"); };
        SettingsPage page(deps);
        m_desktop->shows = row.shows;
        page.openAppData();
        // Both failures arrive asynchronously: the first only after showFolder's answer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.dialogs().isEmpty(); }));
        EXPECT_EQ(page.dialogs().first().title, en("openAppDataFailedTitle"));
        EXPECT_EQ(page.dialogs().first().message, en(row.message));
        // Dismissing the dialog also clears the page's stored error, as the next check confirms.
        page.dialogPrimary(page.dialogs().first().number);
        EXPECT_TRUE(page.dialogs().isEmpty());
        EXPECT_EQ(page.appDataErrorMessage(), std::nullopt);
    }
}

TEST_F(SettingsDialogsTest, TheIssueMailEncodesEverythingButUnreservedCharacters)
{
    // A template and a version with every character a mail client could read differently.
    const AppInfoOverride installed(appInfoWith({{AppInfo::marketingVersionKey, QStringLiteral("1.0+beta/2?x=1&y#z%")},
                                                 {AppInfo::supportEmailKey, QStringLiteral("help@maker.example")}}));
    const auto page = makePage();
    page->reportIssue();
    // reportIssue hands the mailto link to openUrl, which the fake records in its encoded form.
    ASSERT_EQ(m_desktop->opened.size(), 1);
    const QByteArray sent = m_desktop->opened.first();
    EXPECT_TRUE(sent.startsWith("mailto:help@maker.example?subject=KOVRA%20LUMERANT%20" + QUrl::toPercentEncoding(en("reportIssue"))
                                + "&body="))
        << sent.toStdString();
    // The offset 6 skips the six characters of "&body=".
    const QByteArray body = sent.mid(sent.indexOf("&body=") + 6);
    EXPECT_TRUE(body.contains("1.0%2Bbeta%2F2%3Fx%3D1%26y%23z%25")) << body.toStdString();
    EXPECT_TRUE(body.contains("%0A")) << "line breaks arrive as encoded line feeds";
    // Every byte of the body must be alphanumeric, one of "-._~", or the % that starts an escape;
    // anything else is reported by value.
    for (char c : body) {
        const bool unreserved = std::isalnum(static_cast<unsigned char>(c)) || QByteArrayView("-._~%").contains(c);
        EXPECT_TRUE(unreserved) << "unencoded '" << c << "'";
    }
    // Decoding the body gives back the template, with %1 replaced by the version and %2 by the
    // operating system's name.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(body)),
              en("reportIssueTemplate").replace("%1", "1.0+beta/2?x=1&y#z%").replace("%2", QSysInfo::prettyProductName()));

    // Only the subject follows the selected language. issueReportURL builds the link without
    // opening it.
    m_localizer.setSelected(QStringLiteral("ja"));
    const QByteArray japanese = page->issueReportURL().toEncoded();
    EXPECT_TRUE(japanese.contains("subject=KOVRA%20LUMERANT%20" + QUrl::toPercentEncoding(m_localizer.t(QStringLiteral("reportIssue")))));

    // With empty app info there is no support address, so reportIssue opens nothing and the
    // recorded count stays at 1.
    const AppInfoOverride noAddress(appInfoWith({}));
    page->reportIssue();
    EXPECT_EQ(m_desktop->opened.size(), 1) << "no address, no mail";
}

// Update check -----------------------------------------------------------------------------

struct UpdateCase
{
    const char *name;
    QString runningVersion;
    QString runningBuild;
    // Either a release, no public release, or a check error; it is handed to the fake before the
    // page is built.
    Result<std::optional<DirectLatestRelease>, DirectReleaseCheckError> latest;
    QString title;
    QString message;
    bool offersDownload;
};

DirectLatestRelease releaseOf(const char *version, qint64 build)
{
    return {QString::fromUtf8(version), build, QUrl(QStringLiteral("https://downloads.example/r.AppImage")), QString(64, u'a')};
}

TEST_F(SettingsDialogsTest, UpdateOutcomesCompareVersionThenBuild)
{
    using Release = std::optional<DirectLatestRelease>;
    const DirectReleaseCheckError untrusted{DirectReleaseCheckError::Kind::badServerResponse, QStringLiteral("untrusted")};
    const QList<UpdateCase> cases{
        {"no public release", "1.4", "20", Release(), en("noPublicRelease"), en("noPublicReleaseMessage"), false},
        {"same version and build", "1.4", "20", Release(releaseOf("1.4", 20)), en("upToDate"),
         en("upToDateMessage").replace("%1", "1.4"), false},
        {"a point release with the next build", "1.4", "20", Release(releaseOf("1.4.1", 21)), en("updateAvailable"),
         en("updateAvailableMessage").replace("%1", "1.4").replace("%2", "1.4.1.21"), true},
        {"third number decides", "2.4.0", "99", Release(releaseOf("2.4.1", 1)), en("updateAvailable"),
         en("updateAvailableMessage").replace("%1", "2.4.0").replace("%2", "2.4.1.1"), true},
        {"a newer build of the same version", "1.4", "20", Release(releaseOf("1.4", 21)), en("updateAvailable"),
         en("updateAvailableMessage").replace("%1", "1.4").replace("%2", "1.4.21"), true},
        {"older", "1.4", "20", Release(releaseOf("1.3.9", 99)), en("upToDate"), en("upToDateMessage").replace("%1", "1.4"), false},
        {"running version unknown", "\u2014", "20", Release(releaseOf("1.4.1", 21)), en("updateCheckFailed"),
         en("updateCheckFailedMessage"), false},
        {"running build unknown", "1.4", "\u2014", Release(releaseOf("1.4", 21)), en("updateCheckFailed"),
         en("updateCheckFailedMessage"), false},
        {"untrusted feed", "1.4", "20", untrusted, en("updateCheckFailed"), en("updateCheckFailedMessage"), false},
    };
    for (const UpdateCase &row : cases) {
        SCOPED_TRACE(row.name);
        const AppInfoOverride installed(
            appInfoWith({{AppInfo::marketingVersionKey, row.runningVersion}, {AppInfo::buildNumberKey, row.runningBuild}}));
        m_updates->latest = row.latest;
        const auto page = makePage();
        page->checkForUpdates();
        // The second press comes while the first check runs and starts nothing, so after the loop
        // the fake counts one check per row.
        EXPECT_TRUE(page->isCheckingUpdate());
        page->checkForUpdates();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isCheckingUpdate(); }));
        EXPECT_EQ(m_updates->sentVersions, (QStringList{row.runningVersion, row.runningBuild}));
        ASSERT_EQ(page->dialogs().size(), 1);
        const SettingsDialog dialog = page->dialogs().first();
        EXPECT_EQ(dialog.title, row.title);
        EXPECT_EQ(dialog.message, row.message);
        // A download address exists exactly when the dialog's primary action is the download.
        EXPECT_EQ(page->updateDownloadURL().has_value(), row.offersDownload);
        EXPECT_EQ(dialog.primaryAction == SettingsDialogAction::downloadUpdate, row.offersDownload);
    }
    EXPECT_EQ(m_updates->checks, cases.size()) << "a press while a check runs starts none";
}

TEST_F(SettingsDialogsTest, TheVerifiedDownloadIsRevealedNeverOpened)
{
    const auto page = makePage();
    foundRelease(*page);
    // The fake's next download answer is a saved path; the fixture's default is an error.
    m_updates->download = QStringLiteral("/home/u/Downloads/r-1.AppImage");
    // The primary button of the update-available dialog starts the verified download.
    page->dialogPrimary(6);
    EXPECT_TRUE(page->dialogs().isEmpty());
    EXPECT_TRUE(page->isDownloadingUpdate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isDownloadingUpdate(); }));
    EXPECT_EQ(m_updates->downloaded, QList<DirectLatestRelease>{release()});
    EXPECT_EQ(m_desktop->revealed, QStringList{QStringLiteral("/home/u/Downloads/r-1.AppImage")});
    EXPECT_TRUE(m_desktop->opened.isEmpty()) << "the release URL never goes to a browser";
    ASSERT_EQ(page->dialogs().size(), 1);
    EXPECT_EQ(page->dialogs().first().title, en("updateDownloaded"));
    EXPECT_EQ(page->dialogs().first().message, en("updateDownloadedMessage").replace("%1", "/home/u/Downloads/r-1.AppImage"));
    EXPECT_EQ(page->dialogs().first().secondaryTitle, QString()) << "no download offered after a download";
    // A successful download drops the found release.
    EXPECT_EQ(page->updateRelease(), std::nullopt);

    // A failed download reveals nothing.
    page->dialogPrimary(6);
    foundRelease(*page);
    m_updates->download = DirectReleaseDownloadError{DirectReleaseDownloadError::Kind::checksumMismatch, {}};
    page->dialogPrimary(6);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isDownloadingUpdate(); }));
    // The reveal count stays at the one left by the successful download.
    EXPECT_EQ(m_desktop->revealed.size(), 1);
    EXPECT_EQ(page->dialogs().first().title, en("updateDownloadFailed"));
    EXPECT_EQ(page->dialogs().first().message, en("updateDownloadFailedMessage"));
}

TEST_F(SettingsDialogsTest, AFailedCheckAfterAFoundReleaseOffersOnlyClose)
{
    const auto page = makePage();
    foundRelease(*page);
    // Closes the update-available dialog with its secondary button before the failing check.
    page->dialogSecondary(6);
    // A default-constructed check error, so the next check fails.
    m_updates->latest = DirectReleaseCheckError{};
    page->checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isCheckingUpdate(); }));
    // A failed check keeps the earlier release, yet its dialog shows only a close button with the
    // up-to-date icon, and its primary button starts no download.
    ASSERT_TRUE(page->updateRelease().has_value()) << "a later check leaves the release";
    const SettingsDialog dialog = page->dialogs().first();
    EXPECT_EQ(dialog.primaryTitle, en("close"));
    EXPECT_EQ(dialog.icon, QStringLiteral("checkmark.seal.fill"));
    page->dialogPrimary(6);
    settle();
    EXPECT_TRUE(page->dialogs().isEmpty());
    EXPECT_TRUE(m_updates->downloaded.isEmpty());
}

TEST_F(SettingsDialogsTest, WorkOutlivingThePageKeepsOnlyItsLastingEffects)
{
    auto page = makePage();
    foundRelease(*page);
    m_updates->download = QStringLiteral("/home/u/Downloads/r-2.AppImage");
    page->dialogPrimary(6);
    // The download and a new check are both still pending when the page is destroyed on the next
    // line.
    page->checkForUpdates();
    page.reset();
    settle();
    // The real 10 ms wait, placed between two settles, gives outstanding timers and continuations
    // time to run after the page is gone.
    QTest::qWait(10);
    settle();
    EXPECT_EQ(m_desktop->revealed, QStringList{QStringLiteral("/home/u/Downloads/r-2.AppImage")}) << "the reveal still happens";
}

} // namespace
} // namespace lumerant::test
