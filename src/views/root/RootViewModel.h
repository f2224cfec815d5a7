#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include "base/PropertyChangeNotifier.h"
#include "library/Persistence.h"
#include "service/DirectLatestRelease.h"
#include "service/DirectReleaseArtifact.h"
#include "service/LumerantServiceConfiguration.h"
#include "views/root/RootAccount.h"
#include "views/root/RootRules.h"
#include "views/root/RootViewLink.h"

namespace lumerant {

class BatchViewModel;
class DesktopActions;
class LibraryStore;
class Localizer;
class PendingWrites;
class Preferences;
struct StagedAnswersNotice;

class HttpTransport;

// Where the update check asks and the download goes: the configured backend, release storage and
// downloads folder unless a test says otherwise.
struct RootReleaseChannel
{
    QUrl baseURL = LumerantServiceConfiguration::baseURL();
    // A new transport per request when empty.
    std::shared_ptr<HttpTransport> transport;
    DirectReleaseStorage storage = DirectReleaseStorage::configured();
    QString downloadsFolder = DirectReleaseArtifact::downloadsFolder();
};

// Where the automatic update looks and downloads. Failures of either read as "nothing".
struct RootUpdateSource
{
    std::function<QCoro::Task<std::optional<DirectLatestRelease>>()> latestRelease;
    // The path of the verified file in the downloads folder.
    std::function<QCoro::Task<std::optional<QString>>(DirectLatestRelease)> download;
    QString marketingVersion = QStringLiteral("0.0");
    QString buildVersion = QStringLiteral("0");

    // The backend's latest direct-channel release and the verified download, for this build.
    static RootUpdateSource standard(RootReleaseChannel channel = {});
};

struct RootServices
{
    Preferences &preferences;
    RootAccount &account;
    DesktopActions &desktop;
    // Tracks the drafts written at quit, which the quit path awaits.
    PendingWrites &pendingWrites;
    RootUpdateSource update;
    // The data folder the three engines share.
    Persistence persistence;
    // Makes the engine of a workflow with everything it needs; the composition root supplies it.
    std::function<std::unique_ptr<BatchViewModel>(LumerantWorkflow)> makeEngine;
};

// The whole window's state: the current page, the three workflow engines (made once, kept for
// the window's life), the account line, the window-wide dialogs and sheets, the provider menu,
// the automatic update and the application's events.
//
// QML reads it as the singleton `Root` of `import Lumerant.Views`.
// The base is named in full: moc records it as written, and QML tooling finds it, and so sees a
// QObject, only by that name.
class RootViewModel final : public lumerant::RootViewLink
{
    Q_OBJECT
    Q_MOC_INCLUDE("engine/BatchViewModel.h")
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString routedPage READ routedPage NOTIFY routedPageChanged)
    Q_PROPERTY(QString sidebarSelection READ sidebarSelection NOTIFY sidebarSelectionChanged)
    Q_PROPERTY(lumerant::BatchViewModel *activeEngine READ activeEngine NOTIFY activeEngineChanged)
    Q_PROPERTY(lumerant::BatchViewModel *promptEngine READ promptEngine CONSTANT)
    Q_PROPERTY(lumerant::BatchViewModel *faceSwapEngine READ faceSwapEngine CONSTANT)
    Q_PROPERTY(lumerant::BatchViewModel *productModelEngine READ productModelEngine CONSTANT)

    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(QString accountName READ accountName NOTIFY accountNameChanged)
    Q_PROPERTY(QString sidebarAccountSubtitle READ sidebarAccountSubtitle NOTIFY sidebarAccountSubtitleChanged)
    Q_PROPERTY(QString globalStatusTone READ globalStatusTone NOTIFY globalStatusToneChanged)
    Q_PROPERTY(QString verificationStatus READ verificationStatus NOTIFY verificationStatusChanged)
    Q_PROPERTY(bool showingAccount READ showingAccount WRITE setShowingAccount NOTIFY showingAccountChanged)

    Q_PROPERTY(bool alertPresented READ alertPresented NOTIFY alertPresentedChanged)
    Q_PROPERTY(QString alertMessage READ alertMessage NOTIFY alertMessageChanged)
    Q_PROPERTY(QString alertPrimaryTitle READ alertPrimaryTitle NOTIFY alertPrimaryTitleChanged)
    Q_PROPERTY(QString alertSecondaryTitle READ alertSecondaryTitle NOTIFY alertSecondaryTitleChanged)
    Q_PROPERTY(bool storageErrorPresented READ storageErrorPresented NOTIFY storageErrorPresentedChanged)
    Q_PROPERTY(QString storageErrorMessage READ storageErrorMessage NOTIFY storageErrorMessageChanged)
    Q_PROPERTY(bool signInErrorPresented READ signInErrorPresented NOTIFY signInErrorPresentedChanged)
    Q_PROPERTY(QString signInErrorMessage READ signInErrorMessage NOTIFY signInErrorMessageChanged)

    Q_PROPERTY(bool stagedAnswersPresented READ stagedAnswersPresented NOTIFY stagedAnswersPresentedChanged)
    Q_PROPERTY(QString stagedAnswersMessage READ stagedAnswersMessage NOTIFY stagedAnswersMessageChanged)
    Q_PROPERTY(QString stagedAnswersPrimaryTitle READ stagedAnswersPrimaryTitle NOTIFY stagedAnswersPrimaryTitleChanged)
    Q_PROPERTY(QString stagedAnswersSecondaryTitle READ stagedAnswersSecondaryTitle NOTIFY stagedAnswersSecondaryTitleChanged)

    Q_PROPERTY(bool failurePresented READ failurePresented NOTIFY failurePresentedChanged)
    Q_PROPERTY(QVariantList failureReasons READ failureReasons NOTIFY failureReasonsChanged)
    Q_PROPERTY(QString failureTitle READ failureTitle NOTIFY failureTitleChanged)
    Q_PROPERTY(QString failureSummary READ failureSummary NOTIFY failureSummaryChanged)
    Q_PROPERTY(QString retryTitle READ retryTitle NOTIFY retryTitleChanged)
    Q_PROPERTY(bool retryEnabled READ retryEnabled NOTIFY retryEnabledChanged)

    Q_PROPERTY(QString providerName READ providerName NOTIFY providerNameChanged)
    Q_PROPERTY(QString modelName READ modelName NOTIFY modelNameChanged)
    Q_PROPERTY(QString providerRawValue READ providerRawValue NOTIFY providerRawValueChanged)
    Q_PROPERTY(QVariantList providerRows READ providerRows NOTIFY providerRowsChanged)
    Q_PROPERTY(bool isProviderMenuPresented READ isProviderMenuPresented WRITE setProviderMenuPresented NOTIFY isProviderMenuPresentedChanged)

    Q_PROPERTY(bool showingAutomaticUpdate READ showingAutomaticUpdate NOTIFY showingAutomaticUpdateChanged)
    Q_PROPERTY(QString automaticUpdateMessage READ automaticUpdateMessage NOTIFY automaticUpdateMessageChanged)
    Q_PROPERTY(bool showingAutomaticUpdateDownloadError READ showingAutomaticUpdateDownloadError NOTIFY showingAutomaticUpdateDownloadErrorChanged)

public:
    static inline const QString pageKey = QStringLiteral("lastLumerantPage");
    static inline const QString providerKey = QStringLiteral("aiImageProvider");
    static inline const QString modelKey = QStringLiteral("aiImageModel");
    static inline const QString noticeKey = QStringLiteral("lastDirectUpdateNotice");

    RootViewModel(LibraryStore &library, Localizer &localizer, RootServices services, QObject *parent = nullptr);
    ~RootViewModel() override;

    BatchViewModel &engine(LumerantWorkflow workflow) const;
    BatchViewModel &activeViewModel() const;
    BatchViewModel *activeEngine() const { return &activeViewModel(); }
    BatchViewModel *promptEngine() const { return m_promptVM.get(); }
    BatchViewModel *faceSwapEngine() const { return m_faceSwapVM.get(); }
    BatchViewModel *productModelEngine() const { return m_productModelVM.get(); }

    QString page() const;
    void setPage(const QString &page);
    QString routedPage() const;
    QString sidebarSelection() const;

    bool isSignedIn() const;
    QString accountName() const;
    QString sidebarAccountSubtitle() const;
    QString globalStatusTone() const;
    QString verificationStatus() const;
    bool showingAccount() const { return m_showingAccount; }
    void setShowingAccount(bool showing);
    // The credits page's action of the account sheet.
    Q_INVOKABLE void showRecharge();

    // Dialogs: each reads its store; confirming clears the value it shows. An engine alert that
    // says what the storage dialog says waits behind it and goes with it: one dialog, one message.
    bool alertPresented() const;
    QString alertMessage() const;
    // An alert about the output folder offers to choose one, with OK beside it; others OK alone.
    QString alertPrimaryTitle() const;
    QString alertSecondaryTitle() const;
    // Opens the folder panel as the choose-output command does where the alert offers it; both
    // actions put the alert away.
    Q_INVOKABLE void acceptAlert();
    Q_INVOKABLE void confirmAlert();
    bool storageErrorPresented() const;
    QString storageErrorMessage() const;
    Q_INVOKABLE void confirmStorageError();
    bool signInErrorPresented() const;
    QString signInErrorMessage() const;
    Q_INVOKABLE void confirmSignInError();

    // The notice of images generated earlier is the whole window's, whichever page is shown; it stays
    // with the engine that opened it until that engine's notice is gone, and the others wait.
    bool stagedAnswersPresented() const;
    QString stagedAnswersMessage() const;
    // "Show in the file manager" while some were saved, with OK beside it; else OK alone.
    QString stagedAnswersPrimaryTitle() const;
    QString stagedAnswersSecondaryTitle() const;
    // Shows the saved ones where there are any; both actions put the notice away.
    Q_INVOKABLE void confirmStagedAnswers();
    Q_INVOKABLE void closeStagedAnswers();

    // The failure sheet stays with the engine that opened it until that engine's notice is gone.
    bool failurePresented() const;
    // One row per failed output: "index" ("#3"), "reason", and "entry", the two as one text.
    QVariantList failureReasons() const;
    QString failureTitle() const;
    QString failureSummary() const;
    QString retryTitle() const;
    bool retryEnabled() const;
    Q_INVOKABLE QString copiedError() const;
    Q_INVOKABLE void closeFailure();
    Q_INVOKABLE void copyFailure();
    Q_INVOKABLE void retryFailure();

    ImageProvider selectedImageProvider() const;
    ImageModelChoice selectedImageModel() const;
    QString providerRawValue() const;
    QString providerName() const;
    QString modelName() const;
    QVariantList providerRows() const;
    bool isProviderMenuPresented() const { return m_providerMenuPresented; }
    void setProviderMenuPresented(bool presented);
    Q_INVOKABLE void chooseProvider(const QString &raw);
    Q_INVOKABLE void chooseModel(const QString &raw);

    bool showingAutomaticUpdate() const { return m_showingAutomaticUpdate; }
    QString automaticUpdateMessage() const;
    bool showingAutomaticUpdateDownloadError() const { return m_showingAutomaticUpdateDownloadError; }
    bool isCheckingAutomaticUpdate() const { return m_isCheckingAutomaticUpdate; }
    bool isDownloadingAutomaticUpdate() const { return m_isDownloadingAutomaticUpdate; }
    const std::optional<DirectLatestRelease> &automaticUpdateRelease() const { return m_automaticUpdateRelease; }
    void checkAutomaticDirectUpdate();
    void downloadAutomaticDirectRelease(DirectLatestRelease release);
    Q_INVOKABLE void acceptAutomaticUpdate();
    Q_INVOKABLE void closeAutomaticUpdate();
    Q_INVOKABLE void confirmDownloadError();

    // Events.
    void normalizeRestoredPage();
    Q_INVOKABLE void appeared();
    // Loads the library and the engines' drafts, then waits for the data-folder maintenance;
    // `cancelled` is read after each wait (the window closed).
    QCoro::Task<> startUp(QCoro::Task<> maintenance, std::function<bool()> cancelled);
    void becameActive();
    void reopen();
    void selectPage(const QVariant &object);
    void quickAction(const QVariant &object);
    void willTerminate();

    // RootViewLink
    QString promptOnlyPrompt() const override;
    void setPromptOnlyPrompt(const QString &prompt) override;
    void showPromptOnlyWorkspace() override;

Q_SIGNALS:
    void pageChanged();
    void routedPageChanged();
    void sidebarSelectionChanged();
    void activeEngineChanged();
    void isSignedInChanged();
    void accountNameChanged();
    void sidebarAccountSubtitleChanged();
    void globalStatusToneChanged();
    void verificationStatusChanged();
    void showingAccountChanged();
    void alertPresentedChanged();
    void alertMessageChanged();
    void alertPrimaryTitleChanged();
    void alertSecondaryTitleChanged();
    void storageErrorPresentedChanged();
    void storageErrorMessageChanged();
    void signInErrorPresentedChanged();
    void signInErrorMessageChanged();
    void stagedAnswersPresentedChanged();
    void stagedAnswersMessageChanged();
    void stagedAnswersPrimaryTitleChanged();
    void stagedAnswersSecondaryTitleChanged();
    void failurePresentedChanged();
    void failureReasonsChanged();
    void failureTitleChanged();
    void failureSummaryChanged();
    void retryTitleChanged();
    void retryEnabledChanged();
    void providerNameChanged();
    void modelNameChanged();
    void providerRawValueChanged();
    void providerRowsChanged();
    void isProviderMenuPresentedChanged();
    void showingAutomaticUpdateChanged();
    void automaticUpdateMessageChanged();
    void showingAutomaticUpdateDownloadErrorChanged();
    // The window first showed the root, after sign-in was configured.
    void shown();
    // The application became active again: the shown page re-checks what may have changed on disk.
    void activated();

private:
    void watchEngine(BatchViewModel &engine);
    void signInRequested(BatchViewModel &engine);
    void updateFailureOpener();
    // The opener's failures whose jobs are still failed.
    QList<GenerationFailureItem> liveFailures() const;
    bool alertOffersFolder() const;
    // Each engine takes its saved output folder back where the launch found it missing.
    void retakeOutputFolders();
    QList<RootRules::FailureGroup> failureGroups() const;
    void updateStagedAnswersOpener();
    const StagedAnswersNotice *stagedAnswersNotice() const;
    bool savedAnswersShown() const;
    QCoro::Task<> runCheck();
    QCoro::Task<> runDownload(DirectLatestRelease release);
    void setUpdateFlag(bool &flag, bool value);
    // Every read-out derives from the stores, the engines and the flags below: after any of them
    // moves, this announces each read-out whose value did.
    void refresh();

    LibraryStore &m_library;
    Localizer &m_l;
    RootServices m_services;
    std::unique_ptr<BatchViewModel> m_promptVM;
    std::unique_ptr<BatchViewModel> m_faceSwapVM;
    std::unique_ptr<BatchViewModel> m_productModelVM;
    bool m_showingAccount = false;
    bool m_providerMenuPresented = false;
    QPointer<BatchViewModel> m_failureOpener;
    QPointer<BatchViewModel> m_stagedAnswersOpener;
    bool m_isCheckingAutomaticUpdate = false;
    bool m_showingAutomaticUpdate = false;
    bool m_isDownloadingAutomaticUpdate = false;
    bool m_showingAutomaticUpdateDownloadError = false;
    std::optional<DirectLatestRelease> m_automaticUpdateRelease;
    PropertyChangeNotifier m_notifier{*this};
};

} // namespace lumerant
