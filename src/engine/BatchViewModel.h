#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <QCoroTask>

#include "base/CancelToken.h"
#include "base/Clock.h"
#include "base/PropertyChangeNotifier.h"
#include "base/Result.h"
#include "engine/StagedAnswerPasses.h"
#include "engine/StagedAnswers.h"
#include "library/FolderScanner.h"
#include "library/OutputFileCoordinator.h"
#include "library/Persistence.h"
#include "library/PersistenceWriteQueue.h"
#include "library/PersistenceWriteResult.h"
#include "library/SecurityScopedAccess.h"
#include "model/AppError.h"
#include "model/BatchSnapshot.h"
#include "model/CommerceWorkflow.h"
#include "model/GenerationFailureNotice.h"
#include "model/GenerationOptions.h"
#include "model/GenerationSettingsSnapshot.h"
#include "model/HistoryRecord.h"
#include "model/ImageJob.h"
#include "model/WorkflowDraft.h"
#include "service/ServiceError.h"

namespace lumerant {

class AccountStatusRefresher;
class EngineDesktop;
class GenerationBackend;
class PromptSubjectResolving;
class Random;
class GenerationConcurrencySettings;
class GenerationNotificationManager;
class GenerationRequestCoordinator;
class HttpTransport;
class LibraryStore;
class LocalSignOut;
class LumerantServiceSession;
class PendingWrites;
class Preferences;

// The collaborators of an engine, given by whoever makes it (the composition root, or a test's
// fakes). What sign-in must do for the engine is a constructor argument of its own.
struct BatchEngineServices
{
    Clock &clock;
    Preferences &preferences;
    LumerantServiceSession &session;
    GenerationConcurrencySettings &concurrency;
    GenerationRequestCoordinator &gate;
    EngineDesktop &desktop;
    GenerationNotificationManager &notifications;
    // The random part of retry waits.
    Random &random;
    // Holds each image request from the moment it leaves until its answer is committed (or it
    // fails): the quit path waits for these.
    PendingWrites &answersInFlight;
    // The backend of the jobs; none: a LumerantServiceClient of the engine's own over `session`
    // and `gate`, which sends to `baseURL` (empty: the configured one) through `transport` (none:
    // one of its own).
    GenerationBackend *backend = nullptr;
    QUrl baseURL{};
    std::shared_ptr<HttpTransport> transport{};
    // Resolves the subjects of anime prompts; none: a PromptSubjectResolver of the engine's own.
    PromptSubjectResolving *subjectResolver = nullptr;
    // The data folder that holds "PendingResults"; the default data folder when empty.
    QString stagingBase{};
};

// The engine of one workflow window: its inputs, settings and jobs, the run state, the alert, and
// the documents that carry them across launches. Confined to the GUI thread; asynchronous steps
// re-check the run identity (or their cancel token) after every wait instead of taking locks.
class BatchViewModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(QUrl outputLocation READ outputLocation NOTIFY outputLocationChanged)
    Q_PROPERTY(QList<QUrl> images READ images NOTIFY imagesChanged)
    Q_PROPERTY(QList<QUrl> referenceImages READ referenceImages NOTIFY referenceImagesChanged)
    Q_PROPERTY(int jobCount READ jobCount NOTIFY jobsChanged)
    Q_PROPERTY(QList<QUrl> sourceFolders READ sourceFolders NOTIFY sourceFoldersChanged)
    Q_PROPERTY(QList<QUrl> explicitImages READ explicitImages NOTIFY explicitImagesChanged)
    Q_PROPERTY(QStringList excludedPaths READ excludedPathList NOTIFY excludedPathsChanged)
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    Q_PROPERTY(bool includeSubfolders READ includeSubfolders WRITE setIncludeSubfolders NOTIFY includeSubfoldersChanged)
    Q_PROPERTY(bool strict READ strict WRITE setStrict NOTIFY strictChanged)
    Q_PROPERTY(bool maintainReference READ maintainReference WRITE setMaintainReference NOTIFY maintainReferenceChanged)
    Q_PROPERTY(bool referenceFace READ referenceFace WRITE setReferenceFace NOTIFY referenceFaceChanged)
    Q_PROPERTY(bool referenceClothing READ referenceClothing WRITE setReferenceClothing NOTIFY referenceClothingChanged)
    Q_PROPERTY(bool referencePose READ referencePose WRITE setReferencePose NOTIFY referencePoseChanged)
    Q_PROPERTY(bool referenceBackground READ referenceBackground WRITE setReferenceBackground NOTIFY referenceBackgroundChanged)
    Q_PROPERTY(bool isFreeMode READ isFreeMode WRITE setIsFreeMode NOTIFY isFreeModeChanged)
    Q_PROPERTY(qint64 perImage READ perImage WRITE setPerImage NOTIFY perImageChanged)
    Q_PROPERTY(lumerant::GenerationMode mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(lumerant::AspectRatioOption ratio READ ratio WRITE setRatio NOTIFY ratioChanged)
    Q_PROPERTY(bool suiteMode READ suiteMode WRITE setSuiteMode NOTIFY suiteModeChanged)
    Q_PROPERTY(lumerant::ProductModelVariationProfile variationProfile READ variationProfile WRITE setVariationProfile NOTIFY variationProfileChanged)
    Q_PROPERTY(lumerant::CommercePlatform commercePlatform READ commercePlatform WRITE setCommercePlatform NOTIFY commercePlatformChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isPaused READ isPaused WRITE setIsPaused NOTIFY isPausedChanged)
    Q_PROPERTY(QString alert READ alertText NOTIFY alertChanged)
    Q_PROPERTY(QString alertLocalizationKey READ alertKeyText NOTIFY alertLocalizationKeyChanged)
    Q_PROPERTY(bool requiresSignIn READ requiresSignIn WRITE setRequiresSignIn NOTIFY requiresSignInChanged)
    Q_PROPERTY(bool showAIDataDisclosure READ showAIDataDisclosure WRITE setShowAIDataDisclosure NOTIFY showAIDataDisclosureChanged)
    Q_PROPERTY(bool hasFailureNotice READ hasFailureNotice NOTIFY hasFailureNoticeChanged)
    Q_PROPERTY(QString currentPreviewBatchID READ currentPreviewBatchText NOTIFY currentPreviewBatchIDChanged)
    Q_PROPERTY(QString selectedSourcePath READ selectedSourceText NOTIFY selectedSourcePathChanged)
    Q_PROPERTY(QString selectedReferencePath READ selectedReferenceText NOTIFY selectedReferencePathChanged)
    Q_PROPERTY(lumerant::LumerantWorkflow workflow READ workflow CONSTANT)
    // Derived values and read-outs, each announced when its value moves.
    Q_PROPERTY(bool promptOnly READ promptOnly NOTIFY promptOnlyChanged)
    Q_PROPERTY(int running READ running NOTIFY runningChanged)
    Q_PROPERTY(int waiting READ waiting NOTIFY waitingChanged)
    Q_PROPERTY(bool hasUsableInput READ hasUsableInput NOTIFY hasUsableInputChanged)
    Q_PROPERTY(QString missingInputMessage READ missingInputMessage NOTIFY missingInputMessageChanged)
    Q_PROPERTY(bool usesCommerceSuite READ usesCommerceSuite NOTIFY usesCommerceSuiteChanged)
    Q_PROPERTY(lumerant::AspectRatioOption effectiveRatio READ effectiveRatio NOTIFY effectiveRatioChanged)
    Q_PROPERTY(QUrl selectedReferenceURL READ selectedReferenceUrlOrEmpty NOTIFY selectedReferenceURLChanged)
    Q_PROPERTY(QUrl selectedSourceURL READ selectedSourceUrlOrEmpty NOTIFY selectedSourceURLChanged)
    Q_PROPERTY(QList<QUrl> queueRoots READ queueRoots NOTIFY queueRootsChanged)
    Q_PROPERTY(int previewTotal READ previewTotal NOTIFY previewTotalChanged)
    Q_PROPERTY(int previewCompleted READ previewCompleted NOTIFY previewCompletedChanged)
    Q_PROPERTY(int previewFailed READ previewFailed NOTIFY previewFailedChanged)
    Q_PROPERTY(int previewRunning READ previewRunning NOTIFY previewRunningChanged)
    Q_PROPERTY(int previewWaiting READ previewWaiting NOTIFY previewWaitingChanged)
    Q_PROPERTY(QString promptGenerateTitleKey READ promptGenerateTitleKey NOTIFY promptGenerateTitleKeyChanged)
    Q_PROPERTY(qint64 estimatedOutputCount READ estimatedOutputCount NOTIFY estimatedOutputCountChanged)
    Q_PROPERTY(qint64 estimatedCreditUnits READ estimatedCreditUnits NOTIFY estimatedCreditUnitsChanged)
    Q_PROPERTY(qint64 standbyCount READ standbyCount NOTIFY standbyCountChanged)

public:
    static constexpr qint64 safePerImageLimit = 10;
    static constexpr qint64 advancedPerImageLimit = 20;
    static constexpr int maximumReferences = 4;
    static inline const QString productModelVariantSequenceKey = QStringLiteral("aiProductModelVariantSequence.v1");

    // `signOut` ends the session locally when the backend refuses the user; `accountStatus`
    // refreshes the credits at the end of every run.
    BatchViewModel(LibraryStore &library, LumerantWorkflow workflow, Persistence persistence, LocalSignOut &signOut,
                   AccountStatusRefresher &accountStatus, BatchEngineServices services, QObject *parent = nullptr);
    ~BatchViewModel() override;
    BatchViewModel(const BatchViewModel &) = delete;
    BatchViewModel &operator=(const BatchViewModel &) = delete;

    // --- State -------------------------------------------------------------------------------
    LumerantWorkflow workflow() const { return m_workflow; }
    const Persistence &persistence() const { return m_persistence; }
    QUrl folder() const { return m_folder; }
    QUrl outputLocation() const { return m_outputLocation; }
    const QList<QUrl> &images() const { return m_images; }
    const QList<QUrl> &referenceImages() const { return m_referenceImages; }
    const QList<ImageJob> &jobs() const { return m_jobs; }
    int jobCount() const { return static_cast<int>(m_jobs.size()); }
    const QList<QUrl> &sourceFolders() const { return m_sourceFolders; }
    const QList<QUrl> &explicitImages() const { return m_explicitImages; }
    const QSet<QString> &excludedPaths() const { return m_excludedPaths; }
    QStringList excludedPathList() const;
    QString prompt() const { return m_prompt; }
    bool includeSubfolders() const { return m_includeSubfolders; }
    bool strict() const { return m_strict; }
    bool maintainReference() const { return m_maintainReference; }
    bool referenceFace() const { return m_referenceFace; }
    bool referenceClothing() const { return m_referenceClothing; }
    bool referencePose() const { return m_referencePose; }
    bool referenceBackground() const { return m_referenceBackground; }
    bool isFreeMode() const { return m_isFreeMode; }
    qint64 perImage() const { return m_perImage; }
    GenerationMode mode() const { return m_mode; }
    GenerationMode controlledMode() const { return m_controlledMode; }
    AspectRatioOption ratio() const { return m_ratio; }
    bool suiteMode() const { return m_suiteMode; }
    ProductModelVariationProfile variationProfile() const { return m_variationProfile; }
    CommercePlatform commercePlatform() const { return m_commercePlatform; }
    bool isRunning() const { return m_isRunning; }
    bool isPaused() const { return m_isPaused; }
    const std::optional<QString> &alert() const { return m_alert; }
    const std::optional<QString> &alertLocalizationKey() const { return m_alertLocalizationKey; }
    QString alertText() const { return m_alert.value_or(QString()); }
    QString alertKeyText() const { return m_alertLocalizationKey.value_or(QString()); }
    bool requiresSignIn() const { return m_requiresSignIn; }
    bool showAIDataDisclosure() const { return m_showAIDataDisclosure; }
    const std::optional<GenerationFailureNotice> &failureNotice() const { return m_failureNotice; }
    bool hasFailureNotice() const { return m_failureNotice.has_value(); }
    const std::optional<QUuid> &currentPreviewBatchID() const { return m_currentPreviewBatchID; }
    QString currentPreviewBatchText() const;
    const std::optional<QString> &selectedSourcePath() const { return m_selectedSourcePath; }
    const std::optional<QString> &selectedReferencePath() const { return m_selectedReferencePath; }
    QString selectedSourceText() const { return m_selectedSourcePath.value_or(QString()); }
    QString selectedReferenceText() const { return m_selectedReferencePath.value_or(QString()); }
    const std::optional<QUuid> &activeRunID() const { return m_activeRunID; }
    const std::optional<QString> &batchAnchorPath() const { return m_batchAnchorPath; }
    const QSet<QString> &reservedOutputPaths() const { return m_reservedOutputPaths; }
    QString lastStartedPrompt() const { return m_lastStartedPrompt; }
    bool didConfirmOutputLocation() const { return m_didConfirmOutputLocation; }
    quint64 persistenceRevision() const { return m_persistenceRevision; }

    // --- Settings (each runs its change handler on every assignment, and signals only a change) --
    void setPrompt(const QString &prompt);
    void setIncludeSubfolders(bool value);
    void setStrict(bool value);
    void setMaintainReference(bool value);
    void setReferenceFace(bool value);
    void setReferenceClothing(bool value);
    void setReferencePose(bool value);
    void setReferenceBackground(bool value);
    void setIsFreeMode(bool value);
    void setPerImage(qint64 value);
    void setMode(GenerationMode value);
    void setRatio(AspectRatioOption value);
    void setSuiteMode(bool value);
    void setVariationProfile(ProductModelVariationProfile value);
    void setCommercePlatform(CommercePlatform value);
    void setIsPaused(bool value);
    void setRequiresSignIn(bool value);
    void setShowAIDataDisclosure(bool value);
    Q_INVOKABLE void dismissAlert();
    Q_INVOKABLE void dismissFailureNotice();
    // Paid answers of an earlier session that reached their files, or wait for their folder.
    const std::optional<StagedAnswersNotice> &stagedAnswersNotice() const { return m_stagedAnswersNotice; }
    Q_INVOKABLE void dismissStagedAnswersNotice();
    // Shows the folder of the saved answers in the file manager.
    Q_INVOKABLE void revealSavedAnswers();

    // --- Preferences read at every use -------------------------------------------------------
    QString qualityRawValue() const;
    QString formatRawValue() const;
    QString providerRawValue() const;
    QString modelRawValue() const;
    bool openOutputOnFinish() const;
    bool customerSafeMode() const;

    // --- Derived values ------------------------------------------------------------------------
    bool promptOnly() const;
    int running() const;
    int waiting() const;
    bool hasUsableInput() const;
    QString missingInputMessage() const;
    bool usesCommerceSuite() const;
    AspectRatioOption effectiveRatio() const;
    std::optional<QUrl> outputFolder() const;
    std::optional<QUrl> selectedReferenceURL() const;
    QUrl selectedReferenceUrlOrEmpty() const { return selectedReferenceURL().value_or(QUrl()); }
    QList<QUrl> queueRoots() const;
    ImageProvider selectedImageProvider() const;
    ImageModelChoice selectedImageModel() const;

    void presentLocalizedAlert(const QString &key);
    GenerationSettingsSnapshot captureGenerationSettings() const;
    GenerationSettingsSnapshot settings(const ImageJob &job) const;
    void enforceSafeSettings();
    bool generationRunIsActive(const QUuid &runID) const;
    void endGenerationSession(const std::optional<QUuid> &runID);

    // --- Read-outs of the workspace ------------------------------------------------------------
    QList<ImageJob> previewJobs() const;
    int previewTotal() const;
    int previewCompleted() const;
    int previewFailed() const;
    int previewRunning() const;
    int previewWaiting() const;
    std::optional<QUrl> selectedSourceURL() const;
    QUrl selectedSourceUrlOrEmpty() const { return selectedSourceURL().value_or(QUrl()); }
    QString promptGenerateTitleKey() const;
    // What the next press of Create sends: the jobs it makes and, with no run going, the waiting
    // jobs it runs with them.
    qint64 estimatedOutputCount() const;
    qint64 estimatedCreditUnits() const;
    qint64 standbyCount() const;
    // Outputs a start makes per source: six in the commerce suite, else the per-image count within
    // the customer-safe cap.
    qint64 outputsPerSource() const;
    // The sources a start makes jobs for: the images no job has yet, or every image when none is new.
    QList<QString> sourcesToStart() const;

    // --- Sources, references and the output folder ----------------------------------------------
    Q_INVOKABLE void loadItems(const QList<QUrl> &urls);
    Q_INVOKABLE void chooseItems();
    Q_INVOKABLE void chooseReferences();
    Q_INVOKABLE void addReferences(const QList<QUrl> &urls);
    // Does nothing during a run; otherwise no references, no selection and keep-identity off.
    Q_INVOKABLE void clearReferences();
    // Opens the output-folder panel; the folder is kept when the user picks a usable one.
    Q_INVOKABLE void requestOutputLocation();
    // The same, for callers that wait for the answer: true when a folder was picked and kept. False
    // at once while another output panel of this engine is open.
    QCoro::Task<bool> chooseOutputLocation();
    // A folder confirmed in this window that is still usable, or else the panel's answer.
    QCoro::Task<bool> ensureOutputLocationForThisWindow();
    bool hasConfirmedOutputLocation() const;
    Q_INVOKABLE void rebuildSources(bool showEmptyAlert);
    Q_INVOKABLE void selectSource(const QUrl &url);
    Q_INVOKABLE void selectReference(const QUrl &url);
    void reconcileSelectedSource();
    static std::optional<QString> preferredSourcePath(const std::optional<QString> &current, const QList<QUrl> &images);
    Q_INVOKABLE void removeSource(QUrl url);
    void removeSources(const QSet<QString> &paths);
    Q_INVOKABLE void removeRoot(QUrl root);
    Q_INVOKABLE void removeReference(QUrl url);
    void discardJobs(const QString &sourcePath);
    QUrl owningRoot(const QUrl &image) const;
    QList<QUrl> images(const QUrl &root) const;
    static QList<QUrl> dedupe(const QList<QUrl> &urls);
    // A local file URL's path, cleaned: the form in which two URLs of one file compare equal.
    static QString standardizedPath(const QUrl &url);
    Q_INVOKABLE void clearBatch();
    Q_INVOKABLE void prepareForReopen();
    Q_INVOKABLE void revealOutput();
    // A rescan is under way.
    bool isScanning() const { return m_scanning; }

    // --- Output naming, staging and commit -------------------------------------------------------
    static QUrl outputRoot(const ImageJob &job, const GenerationSettingsSnapshot &settings, const QUrl &base,
                           const QString &todayFolder);
    QUrl outputRoot(const ImageJob &job, const QUrl &base) const;
    Result<QUrl, AppError> safeOutputRoot(const ImageJob &job, const QUrl &base) const;
    Result<QUrl, AppError> outputURL(const ImageJob &job);
    Result<void, AppError> ensureOutputReservation(ImageJob &job);
    // Every waiting job keeps or gets a reserved output name, or none gets a new one.
    Result<void, AppError> reserveWaitingOutputs();
    QUrl stagedResultURL(const ImageJob &job) const;
    // A job without a source image: a prompt-only job, or any job of the prompt-only workflow.
    static bool isPromptOnlyJob(const ImageJob &job, const GenerationSettingsSnapshot &settings);
    // Errors: an AppError, or the file system's error number.
    Result<QUrl, OutputCommitError> stageResult(const QByteArray &data, const ImageJob &job) const;
    Result<QUrl, OutputCommitError> commitStagedResult(const QUrl &staged, ImageJob &job);
    // Puts every staged answer of this workflow that no run holds in its file, when its folder is
    // there; a pass asked for while one runs follows it.
    void commitWaitingAnswers() { m_passes.commitWaitingAnswers(); }
    // The sends of a job whose staged answer is committed now, that answer's send included: a
    // send is counted when its answer is committed or its job fails, so only a failed job's count
    // already holds it.
    static qint64 sendsWithStagedAnswer(const ImageJob &job);
    QString currentDateFolder() const;

    // --- The run ----------------------------------------------------------------------------------
    struct PromptGroup
    {
        QString prompt;
        QList<QUuid> jobIDs;
    };
    // A regeneration that waits for the AI-data consent, as it was asked for.
    struct PendingRegeneration
    {
        QSet<QString> paths;
        std::optional<qint64> countOverride;
    };

    Q_INVOKABLE void start();
    void regenerateSources(const QSet<QString> &paths, std::optional<qint64> countOverride = std::nullopt);
    Q_INVOKABLE void runVariationAcceptance();
    qint64 allocateProductModelVariantBase(qint64 count);
    Q_INVOKABLE void stop();
    // The application is quitting: a run going stops as stop() does, so that nothing new is sent
    // while the answers already on the wire still land (unscored: their checks end); returns its
    // snapshot write.
    std::optional<PersistenceWrite> stopForQuit();
    Q_INVOKABLE void retryFailed();
    void retry(const QSet<QUuid> &jobIDs);
    const std::optional<PendingRegeneration> &pendingRegeneration() const { return m_pendingRegeneration; }
    // A declined consent drops the regeneration that waited for it.
    void clearPendingRegeneration() { m_pendingRegeneration.reset(); }
    // Workers of any run that have not left their loop (a stopped run's wait for its answers).
    int activeWorkers() const;

    // --- Restore of the last batch ---------------------------------------------------------------
    Q_INVOKABLE void restore();
    static bool snapshotIsValid(const BatchSnapshot &snapshot, LumerantWorkflow workflow);
    static LumerantWorkflow inferredWorkflow(const BatchSnapshot &snapshot);
    // Tells when a restore has been applied (or found nothing).
    bool isRestoring() const { return m_restoring; }
    using SavedSnapshot = lumerant::SavedSnapshot;
    // The newest sound snapshot of the workflow, its own or the legacy one. Blocking.
    static std::optional<SavedSnapshot> loadSavedSnapshot(const Persistence &persistence, LumerantWorkflow workflow);
    // The snapshot document of that name when it is sound and the workflow's. Blocking.
    static std::optional<SavedSnapshot> loadSnapshot(const Persistence &persistence, LumerantWorkflow workflow, const QString &name);

    // --- Documents -------------------------------------------------------------------------------
    static QString draftFileName(LumerantWorkflow workflow);
    // The inputs a draft names that still exist at start-up.
    struct DraftInputs
    {
        QList<QUrl> sourceFolders;
        QList<QUrl> explicitImages;
        QSet<QString> excludedPaths;
        QList<QUrl> referenceImages;
    };
    static DraftInputs existingDraftInputs(const WorkflowDraft &draft);

    // How often answers that wait for their folder try again.
    static constexpr std::chrono::seconds waitingAnswerRetry{30};

    std::optional<PersistenceWrite> flushWorkflowDraft();
    void scheduleDraftSave();
    QCoro::Task<> reloadPersistedStateIfPristine();
    // While the window has no output folder and its alert says the saved one is missing, takes
    // the saved one again if it is back, and the alert goes.
    QCoro::Task<> retakeSavedOutputLocation();
    bool isPristineForPersistedStateRestore() const;
    template <typename T>
    PersistenceWrite enqueuePersistence(T value, const QString &name);
    PersistenceWrite enqueueClear(const QString &name);
    PersistenceWrite saveSnapshotTask(const QUrl &batchFolder);
    std::optional<PersistenceWrite> saveCurrent();
    BatchSnapshot makeSnapshot(const QUrl &batchFolder) const;

Q_SIGNALS:
    // After every change of the engine's state, for adapters that read it again as a whole.
    void changed();
    void folderChanged();
    void outputLocationChanged();
    void imagesChanged();
    void referenceImagesChanged();
    void jobsChanged();
    void sourceFoldersChanged();
    void explicitImagesChanged();
    void excludedPathsChanged();
    void promptChanged();
    void includeSubfoldersChanged();
    void strictChanged();
    void maintainReferenceChanged();
    void referenceFaceChanged();
    void referenceClothingChanged();
    void referencePoseChanged();
    void referenceBackgroundChanged();
    void isFreeModeChanged();
    void perImageChanged();
    void modeChanged();
    void ratioChanged();
    void suiteModeChanged();
    void variationProfileChanged();
    void commercePlatformChanged();
    void isRunningChanged();
    void isPausedChanged();
    void alertChanged();
    void alertLocalizationKeyChanged();
    void requiresSignInChanged();
    void showAIDataDisclosureChanged();
    // The notice itself, which the window's failure sheet reads; hasFailureNotice has its own.
    void failureNoticeChanged();
    void hasFailureNoticeChanged();
    void stagedAnswersNoticeChanged();
    void currentPreviewBatchIDChanged();
    void selectedSourcePathChanged();
    void selectedReferencePathChanged();
    // A rescan of the sources was applied.
    void promptOnlyChanged();
    void runningChanged();
    void waitingChanged();
    void hasUsableInputChanged();
    void missingInputMessageChanged();
    void usesCommerceSuiteChanged();
    void effectiveRatioChanged();
    void selectedReferenceURLChanged();
    void selectedSourceURLChanged();
    void queueRootsChanged();
    void previewTotalChanged();
    void previewCompletedChanged();
    void previewFailedChanged();
    void previewRunningChanged();
    void previewWaitingChanged();
    void promptGenerateTitleKeyChanged();
    void estimatedOutputCountChanged();
    void estimatedCreditUnitsChanged();
    void standbyCountChanged();
    void sourcesRebuilt();
    // A run wrote its history record and finished its end (or gave up on it).
    void runFinished();

private:
    friend class BatchViewModelTestAccess;
    friend class StagedAnswerPasses;

    // Stores a value and, when it differs from the one held, tells its observers (and the
    // read-outs); the setter's handlers follow either way.
    template <typename T>
    void assign(T &member, T value, void (BatchViewModel::*signal)());
    // The signals the setters send themselves, which the read-outs' notifier leaves alone.
    static QList<QByteArray> setterSignals();
    void announceChange();
    // The same for a value the workflow draft keeps, whose change schedules the draft's save.
    template <typename T>
    void setSettingAndSave(T &member, T value, void (BatchViewModel::*signal)());

    void setFolder(const QUrl &folder);
    void setOutputLocation(const QUrl &location);
    void setImages(QList<QUrl> images);
    void setReferenceImages(QList<QUrl> images);
    void setJobs(QList<ImageJob> jobs);
    void setSourceFolders(QList<QUrl> folders);
    void setExplicitImages(QList<QUrl> images);
    void setExcludedPaths(QSet<QString> paths);
    void setIsRunning(bool running);
    void setAlert(std::optional<QString> key, std::optional<QString> text);
    void setFailureNotice(std::optional<GenerationFailureNotice> notice);
    void setStagedAnswersNotice(std::optional<StagedAnswersNotice> notice);
    // Says so when nothing on the desktop can show it.
    void showInFileManager(const QUrl &folder);
    void setCurrentPreviewBatchID(std::optional<QUuid> id);
    void setSelectedSourcePath(std::optional<QString> path);
    void setSelectedReferencePath(std::optional<QString> path);
    void updateJob(const QUuid &id, const std::function<void(ImageJob &)> &change);

    bool isAcceptedImage(const QUrl &url) const;
    bool isInOutputFolder(const QString &path) const;

    // One pass of output-name reservations, planned on the GUI thread; its file work needs
    // nothing of the engine, so it may run on a background thread.
    struct ReservationPlan
    {
        struct Entry
        {
            ImageJob job;
            GenerationSettingsSnapshot settings;
            QString prefix;
            QString extension;
        };
        QUrl outputLocation;
        QString todayFolder;
        QDateTime staleCutoff;
        QSet<QString> ownClaims;
        QList<Entry> entries;
        // The folder the user chose, for an answer whose own folder can no longer be used.
        QUrl chosenLocation{};
    };
    struct Reservations
    {
        // New names by job; the names of jobs that lost theirs.
        QHash<QUuid, QString> claimed;
        QSet<QString> lost;
    };
    ReservationPlan reservationPlan(const QList<ImageJob> &jobs) const;
    static bool isInOutputFolder(const ReservationPlan &plan, const QString &path);
    static bool keepsReservation(const ReservationPlan &plan, const ImageJob &job);
    static Result<QString, AppError> claimNewName(const ReservationPlan &plan, const ReservationPlan::Entry &entry,
                                                  QSet<QString> &cleanedFolders);
    static Result<Reservations, AppError> reserve(const ReservationPlan &plan);
    void applyReservations(const ReservationPlan &plan, const Reservations &done);
    // reserveWaitingOutputs() with its file work on a background thread; jobs already in a pass
    // under way are left to it.
    static QCoro::Task<Result<void, AppError>> reserveInBackground(QPointer<BatchViewModel> self);
    QString stagingBase() const;
    void releaseClaim(const ImageJob &job);
    // Gives up what a job removed from the window held.
    void forgetJob(const ImageJob &job);
    QCoro::Task<> applyScan(QList<QUrl> folders, QList<QUrl> explicitImages, QSet<QString> excluded, bool recursive,
                            bool showEmptyAlert, CancelToken cancel);
    static QCoro::Task<> debouncedDraftSave(QPointer<BatchViewModel> self, Clock *clock, CancelToken cancel);
    static QCoro::Task<> observePersistenceResult(QPointer<BatchViewModel> self, PersistenceWrite write, quint64 revision);
    PersistenceWrite track(QCoro::Task<PersistenceWriteResult> task, quint64 revision);
    quint64 nextRevision();
    void applyWorkflowDraft(const std::optional<WorkflowDraft> &draft, const DraftInputs &inputs);
    void restoreOutputLocationIfNeeded(const std::optional<QUrl> &folder);
    // The saved output folder cannot be used: says so, and takes it again once it can be, which
    // withdraws the words.
    void presentMissingSavedOutputLocation();
    static QCoro::Task<> watchSavedOutputLocation(QPointer<BatchViewModel> self, CancelToken cancel);

    // Adds what the user picks in `panel` (sources or references) once the panel answers.
    static QCoro::Task<> addChosen(QPointer<BatchViewModel> self, QCoro::Task<std::optional<QList<QUrl>>> panel,
                                   void (BatchViewModel::*add)(const QList<QUrl> &));
    static QCoro::Task<bool> pickOutputLocation(QPointer<BatchViewModel> self);
    static QCoro::Task<bool> confirmOutputLocation(QPointer<BatchViewModel> self);
    // Runs `then` once the window has a confirmed output folder; nothing when the user cancels.
    // `then` starts over from its own checks, since anything may have changed while the panel was open.
    static QCoro::Task<> afterOutputConfirmed(QPointer<BatchViewModel> self, std::function<void(BatchViewModel &)> then);
    bool keepOutputLocation(const QUrl &chosen);

    void startRun(bool makeJobs);
    qint64 newOutputCount() const;
    QList<ImageJob> jobsSentAlong() const;
    QList<ImageJob> makeJobs(const QList<QString> &sources, qint64 perSource, bool suite, qint64 base, const QUuid &batch,
                             const QString &prompt) const;
    QList<PromptGroup> subjectGroups(const QSet<QUuid> &madeNow, const QString &trimmedPrompt) const;
    void gatherWaitingJobs();
    void applySubject(const PromptGroup &group, const PromptSubjectIdentity &identity);
    int poolSize() const;
    void launchWorkers(const QUuid &runID);
    void addWorkers(const QUuid &runID, int count);
    std::optional<ImageJob> nextJob(const QUuid &runID);
    // Whether a run has a job left to take: one waiting and not held for its folder.
    bool hasJobsToSend() const;
    void holdForFolder(const StagedAnswer &answer);
    void markFailed(const QUuid &jobID, const QString &reason, std::optional<qint64> attempts);
    void handleAuthenticationFailure(const std::optional<AppError> &error, const QUuid &jobID, qint64 attempts, const QUuid &runID);
    void cancelWorkers();

    // A job a task holds, from the moment a worker takes it until its execution ends: while it is
    // sent, waits to be sent again, or its answer is staged and committed. No task of any run takes
    // a held job, and only the holder's ticket gives it up.
    struct Claim
    {
        quint64 ticket = 0;
        // Ends the holder's waits and a request that has not left; a request on the wire goes on
        // (only the engine's end aborts it).
        CancelToken unsent;
        // The request has left and its answer is coming or being committed.
        bool sent = false;
        // The run whose worker took the job.
        QUuid runID{};
        // Reports the sent request as work in flight.
        std::shared_ptr<void> onTheWire{};
        // Ends the consistency check of the answer once nobody will see its score: the job was
        // removed or the application quits. The answer is committed all the same.
        CancelToken check{};
    };
    quint64 claimJob(const QUuid &jobID, const QUuid &runID, CancelToken unsent);
    bool ownsClaim(const QUuid &jobID, quint64 ticket) const;
    void markSent(const QUuid &jobID);
    void markUnsent(const QUuid &jobID, quint64 ticket);
    void endClaim(const QUuid &jobID, quint64 ticket);
    bool isSent(const QUuid &jobID) const;
    void withdrawUnsent();
    void cancelChecks();
    void returnToWaiting(const QUuid &jobID);
    // Stops a run without touching the requests on the wire, whose answers are still committed;
    // returns the snapshot write.
    std::optional<PersistenceWrite> haltRun(const std::optional<QUuid> &runID);
    void resumeRun();
    void refreshCreditsIfCharged(const QUuid &runID);
    void setJobStatus(const QUuid &id, JobStatus status, std::optional<QString> error, std::optional<qint64> attempts);
    std::optional<ImageJob> job(const QUuid &id) const;
    // The window still holds the job, and not completed.
    bool isUnfinished(const QUuid &id) const;
    void applyRestoredSnapshot(const BatchSnapshot &snapshot, const QString &documentName, const QList<StagedAnswer> &answers);
    // --- Staged answers ---------------------------------------------------------------------------
    // The answer of `job` as staged now, with `sends` counted.
    StagedAnswer stagedAnswerFor(ImageJob job, qint64 sends) const;
    // The plan that names `answer` in its own output folder (the window's, when it had none).
    ReservationPlan answerPlan(StagedAnswer &answer) const;
    // The app's own form of the job's answer files below `base`, by the naming rules.
    static AnswerName answerName(const ImageJob &job, const GenerationSettingsSnapshot &settings, const QString &base,
                                 const QString &todayFolder);
    // Puts the staged file under the job's reserved name, or a new one when that name holds another
    // file; `job.outputPath` follows. Needs nothing of the engine.
    static Result<QString, OutputCommitError> publish(const ReservationPlan &plan, const QString &staged, ImageJob &job);
    void noteCommittedName(const std::optional<QString> &reserved, const QString &committed);
    // Converts an answer staged as received first; an image refused (by the conversion, or its
    // staged bytes by their check) is kept aside and fails its job.
    static Result<StagedAnswer, CommitFault> commitAnswer(const QString &dataFolder, const ReservationPlan &plan,
                                                          const StagedAnswer &answer);
    static QCoro::Task<Result<StagedAnswer, CommitFault>> commitInBackground(QString dataFolder, ReservationPlan plan,
                                                                             StagedAnswer answer);
    // publish() of bytes held in memory: the answer that could not be staged.
    static Result<QString, OutputCommitError> publishBytes(const ReservationPlan &plan, const QByteArray &bytes, ImageJob &job);
    // Stages a paid answer as received, converts it, scores it against its source when `scored`,
    // and commits it. Nothing of it is sent again: a paid answer that cannot be kept fails its job.
    static QCoro::Task<> keepAnswer(QPointer<BatchViewModel> self, QByteArray data, ImageJob *job, qint64 attempts, bool mayAnchor,
                                    bool scored, QUuid runID, CancelToken check);
    // Records a send that brought no result on its job; the wait before the next send when one follows.
    std::optional<Clock::Duration> settleFailedSend(const QUuid &jobID, const ServiceError &failure, bool withdrawn, qint64 sends,
                                                    const QUuid &runID);
    // Commits a staged answer as the job's result and completes the job. An answer that cannot
    // reach its folder holds its job for it (holdForFolder) and is no failure.
    static QCoro::Task<> commitResult(QPointer<BatchViewModel> self, StagedAnswer answer, ImageJob *job, bool mayAnchor, QUuid runID);
    // What a staged answer that did not reach its file makes of its job: held for its folder, or
    // failed saying why and where the bytes are kept. Never silent, never sent again by itself.
    static QCoro::Task<> settleUncommitted(QPointer<BatchViewModel> self, StagedAnswer answer, CommitFault fault);
    // Keeps the record of a committed or refused answer until the documents say so, and writes them.
    static QCoro::Task<> settleRecord(QPointer<BatchViewModel> self, StagedAnswer answer);
    // commitWaitingAnswers() once the execution under way has let its job go.
    void commitWaitingAnswersOnceReleased();
    // A paid answer the data folder refused to stage goes straight to its output folder; only when
    // that refuses it too does its job fail, saying so.
    static QCoro::Task<> commitUnstaged(QPointer<BatchViewModel> self, QByteArray data, ImageJob *job, AnswerShape shape,
                                        bool mayAnchor, QUuid runID);
    // Completes the job with its committed answer, and takes it as the run's anchor where it may.
    void completeWith(const StagedAnswer &done, ImageJob *job, bool mayAnchor, const QUuid &runID);
    // The job's text when its paid image was refused; its bytes are kept in "PendingResults".
    QString paidAnswerUnreadableText() const;
    // The job's text when its staged answer could not be read back or converted in place; a retry
    // of the job saves it.
    QString stagedAnswerUnreadableText() const;

    static QCoro::Task<> prepareRun(QPointer<BatchViewModel> self, PersistenceWrite write, quint64 revision, QUuid runID,
                                    QList<PromptGroup> groups, bool resolveSubjects, CancelToken cancel);
    // A new run: its output names, then its snapshot, then prepareRun().
    static QCoro::Task<> reserveAndPrepareRun(QPointer<BatchViewModel> self, QUuid runID, QList<PromptGroup> groups,
                                              CancelToken cancel);
    // Jobs joining a run, held by `ticket` until their names are reserved and their subjects known.
    static QCoro::Task<> joinRun(QPointer<BatchViewModel> self, QList<PromptGroup> groups, QSet<QUuid> joining, QUuid runID,
                                 quint64 ticket);
    static QCoro::Task<> resolveSubjectsAndLaunch(QPointer<BatchViewModel> self, QList<PromptGroup> groups, QUuid runID,
                                                  CancelToken cancel);
    static QCoro::Task<> resolveJoiningSubjects(QPointer<BatchViewModel> self, QList<PromptGroup> groups, QUuid runID,
                                                quint64 ticket);
    static QCoro::Task<PersistenceWriteResult> settledSnapshotWrite(QPointer<BatchViewModel> self, PersistenceWrite write,
                                                                   quint64 revision);
    static QCoro::Task<> worker(QPointer<BatchViewModel> self, QUuid runID, CancelToken cancel);
    static QCoro::Task<> execute(QPointer<BatchViewModel> self, ImageJob job, QUuid runID, quint64 ticket);
    static QCoro::Task<> finishIfNeeded(QPointer<BatchViewModel> self, QUuid runID);
    static QCoro::Task<> finishRun(QPointer<BatchViewModel> self, HistoryRecord record, QUuid batchID, QUrl outputFolder);
    static QCoro::Task<> loadAndRestore(QPointer<BatchViewModel> self, Persistence persistence, LumerantWorkflow workflow,
                                        CancelToken cancel);

    LibraryStore &m_library;
    const LumerantWorkflow m_workflow;
    Persistence m_persistence;
    BatchEngineServices m_services;
    LocalSignOut &m_signOut;
    AccountStatusRefresher &m_accountStatus;
    Clock &m_clock;
    Preferences &m_preferences;
    FolderScanner m_scanner;
    PersistenceWriteQueue m_persistenceWriter;
    SecurityScopedAccess m_scopedAccess;

    QUrl m_folder;
    QUrl m_outputLocation;
    // Every output folder of this session: a record staged for one is the user's.
    QSet<QString> m_chosenFolders;
    QList<QUrl> m_images;
    QList<QUrl> m_referenceImages;
    QList<ImageJob> m_jobs;
    QList<QUrl> m_sourceFolders;
    QList<QUrl> m_explicitImages;
    QSet<QString> m_excludedPaths;
    QString m_prompt;
    bool m_includeSubfolders = false;
    bool m_strict = true;
    bool m_maintainReference = false;
    bool m_referenceFace = true;
    bool m_referenceClothing = false;
    bool m_referencePose = false;
    bool m_referenceBackground = false;
    bool m_isFreeMode = false;
    qint64 m_perImage = 1;
    GenerationMode m_mode = GenerationMode::anime;
    AspectRatioOption m_ratio = AspectRatioOption::square;
    bool m_suiteMode = false;
    ProductModelVariationProfile m_variationProfile = ProductModelVariationProfile::automatic;
    CommercePlatform m_commercePlatform = CommercePlatform::general;
    bool m_isRunning = false;
    bool m_isPaused = false;
    std::optional<QString> m_alert;
    std::optional<QString> m_alertLocalizationKey;
    bool m_requiresSignIn = false;
    bool m_showAIDataDisclosure = false;
    std::optional<GenerationFailureNotice> m_failureNotice;
    std::optional<StagedAnswersNotice> m_stagedAnswersNotice;
    std::optional<QUuid> m_currentPreviewBatchID;
    std::optional<QString> m_selectedSourcePath;
    std::optional<QString> m_selectedReferencePath;

    std::optional<QUuid> m_activeRunID;
    bool m_stopping = false;
    CancelToken m_preparationCancel;
    CancelToken m_scanCancel;
    bool m_scanning = false;
    std::optional<PendingRegeneration> m_pendingRegeneration;
    std::optional<QString> m_batchAnchorPath;
    QSet<QString> m_reservedOutputPaths;
    // Jobs whose names a background pass is reserving.
    QSet<QUuid> m_reservingJobIDs;
    // Names claimed by this engine since it was made (never from a document).
    QSet<QString> m_ownClaims;
    bool m_didConfirmOutputLocation = false;
    bool m_outputPanelOpen = false;
    QUrl m_suggestedOutputLocation;
    QString m_lastStartedPrompt;
    QSet<QUuid> m_presentedFailureJobIDs;
    // Jobs whose paid answer stays staged until its output folder can take it: they wait, but no
    // run sends them (a pass saves the answer once the folder is back); the next start tries the
    // commit again.
    QSet<QUuid> m_heldForFolder;
    QHash<QUuid, Claim> m_claims;
    // Stopped runs whose answers on the wire are still to be committed.
    QSet<QUuid> m_stoppedRunsAwaitingAnswers;
    // Runs that were answered (and so charged) and whose end has not yet read the credits again.
    QSet<QUuid> m_chargedRuns;
    quint64 m_lastTicket = 0;
    CancelToken m_draftSaveCancel;
    quint64 m_persistenceRevision = 0;
    bool m_draftPersistenceEnabled = false;
    GenerationMode m_controlledMode = GenerationMode::model;

    std::unique_ptr<GenerationBackend> m_ownBackend;
    std::unique_ptr<PromptSubjectResolving> m_ownSubjectResolver;
    QList<CancelToken> m_workers;
    QHash<QUuid, int> m_workersByRun;
    std::optional<PersistenceWrite> m_lastSnapshotWrite;
    quint64 m_lastSnapshotRevision = 0;
    CancelToken m_restoreCancel;
    bool m_restoring = false;
    // Looks for the saved output folder again while the window says it is missing.
    CancelToken m_savedOutputLocationWatch;
    // The passes that commit staged answers, and what decides when their records go.
    StagedAnswerPasses m_passes{*this};
    PropertyChangeNotifier m_notifier{*this, setterSignals()};
};

template <typename T>
PersistenceWrite BatchViewModel::enqueuePersistence(T value, const QString &name)
{
    const quint64 revision = nextRevision();
    return track(m_persistenceWriter.enqueue(std::move(value), name, revision), revision);
}

} // namespace lumerant
