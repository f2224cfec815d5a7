/*
 * Saves and reloads the engine's persisted state: a per-workflow draft of the form, the active
 * batch snapshot and the saved output location. Writes made through track() get a fresh revision
 * and a QPromise-backed future, and a watcher raises an alert only when the newest write fails.
 * Draft saves wait out a 350 ms debounce whose cancel token each new schedule replaces, while
 * flushWorkflowDraft writes at once. At startup the draft and output location are read in the
 * background and applied only if the form is still untouched, with draft saving switched off
 * meanwhile. A saved output folder that cannot be used raises an alert and starts a retrying watch
 * that takes the folder back once it is usable again.
 */
#include "engine/BatchViewModel.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <QCoroFuture>

#include "base/Background.h"
#include "library/OutputLocationSafety.h"
#include "service/GenerationConcurrencySettings.h"

namespace lumerant {

namespace {

// Quiet period after the last edit; each new schedule restarts it, so edits at 0, 200 and 500 ms
// produce one write at about 850 ms.
constexpr auto draftDebounce = std::chrono::milliseconds(350);

// QUrl::toLocalFile gives an empty string for a non-local URL, so such an entry is kept as an
// empty path.
QStringList pathsOf(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls)
        paths.append(url.toLocalFile());
    return paths;
}

// Bridges the writer's coroutine to the promise: the single result is published and then the
// promise finished, which resumes anyone awaiting the future. The shared_ptr keeps the promise
// alive for as long as this coroutine runs, past the return of track().
QCoro::Task<> fulfil(QCoro::Task<PersistenceWriteResult> task, std::shared_ptr<QPromise<PersistenceWriteResult>> promise)
{
    const PersistenceWriteResult result = co_await std::move(task);
    promise->addResult(result);
    promise->finish();
}

// An absent list behaves as an empty one, so a draft without the field restores nothing for it;
// only paths the predicate accepts become URLs.
QList<QUrl> fileUrls(const std::optional<QStringList> &paths, const std::function<bool(const QString &)> &kept)
{
    QList<QUrl> urls;
    for (const QString &path : paths.value_or(QStringList{})) {
        if (kept(path))
            urls.append(QUrl::fromLocalFile(path));
    }
    return urls;
}

// Everything the background load hands back to the GUI thread as one value. The last flag tells a
// missing document apart from one that exists but yielded no usable location.
struct StartupDocuments
{
    std::optional<WorkflowDraft> draft;
    BatchViewModel::DraftInputs inputs;
    std::optional<QUrl> outputLocation;
    bool outputLocationDocumentExists = false;
};

} // namespace

QString BatchViewModel::draftFileName(LumerantWorkflow workflow)
{
    return Persistence::draftName(workflow);
}

// Pre-increment: the first revision is 1, and each call returns a number larger than any before,
// which observePersistenceResult compares against.
quint64 BatchViewModel::nextRevision()
{
    return ++m_persistenceRevision;
}

// The promise is started before its future is taken, so waiters see a running future. fulfil and
// the observer are launched without being awaited; callers await the returned future instead.
PersistenceWrite BatchViewModel::track(QCoro::Task<PersistenceWriteResult> task, quint64 revision)
{
    auto promise = std::make_shared<QPromise<PersistenceWriteResult>>();
    promise->start();
    const PersistenceWrite write = promise->future();
    fulfil(std::move(task), promise);
    observePersistenceResult(this, write, revision);
    return write;
}

PersistenceWrite BatchViewModel::enqueueClear(const QString &name)
{
    // Clearing the active snapshot is handled like a snapshot write: the launch read is ensured
    // first, the passes track the write with no unfinished jobs, and their held copy is dropped so
    // the cleared snapshot cannot come back from memory.
    const bool snapshot = name == Persistence::activeSnapshotName(m_workflow);
    if (snapshot)
        m_passes.ensureLaunchRead();
    // The revision is taken once and given to both the writer and the observer, so both refer to
    // the same write.
    const quint64 revision = nextRevision();
    const PersistenceWrite write = track(m_persistenceWriter.enqueueClear(name, revision), revision);
    if (snapshot) {
        m_passes.trackSnapshotWrite(write, revision, {});
        m_passes.dropSavedSnapshot();
    }
    return write;
}

// Runs detached from its caller; the QPointer lets it return quietly if the engine is destroyed
// before the write finishes.
QCoro::Task<> BatchViewModel::observePersistenceResult(QPointer<BatchViewModel> self, PersistenceWrite write, quint64 revision)
{
    const PersistenceWriteResult result = co_await write;
    // Only the newest write of the engine speaks: a later write of any document supersedes the
    // failure's news.
    if (!self || result.isSuccess() || revision != self->m_persistenceRevision)
        co_return;
    self->setAlert(std::nullopt, result.failureMessage());
}

// --- Drafts ----------------------------------------------------------------------------------------

std::optional<PersistenceWrite> BatchViewModel::flushWorkflowDraft()
{
    // Returns nullopt while draft saving is off, which includes the time a restored draft is being
    // applied. Cancelling the pending debounce stops a second write of the same state.
    if (!m_draftPersistenceEnabled)
        return std::nullopt;
    m_draftSaveCancel.cancel();
    WorkflowDraft draft;
    draft.schemaVersion = WorkflowDraft::currentSchemaVersion;
    draft.workflow = m_workflow;
    draft.prompt = m_prompt;
    draft.mode = m_mode;
    draft.ratio = m_ratio;
    draft.perImage = m_perImage;
    draft.strict = m_strict;
    draft.maintainReference = m_maintainReference;
    draft.referenceFace = m_referenceFace;
    draft.referenceClothing = m_referenceClothing;
    draft.referencePose = m_referencePose;
    draft.referenceBackground = m_referenceBackground;
    draft.suiteMode = m_suiteMode;
    draft.commercePlatform = m_commercePlatform;
    draft.includeSubfolders = m_includeSubfolders;
    // Mode choices are recorded only for image workflows and the variation profile only for
    // productModel; other workflows leave those fields empty.
    if (m_workflow != LumerantWorkflow::promptOnly) {
        draft.freeMode = m_isFreeMode;
        draft.controlledMode = m_controlledMode;
    }
    if (m_workflow == LumerantWorkflow::productModel)
        draft.variationProfile = m_variationProfile;
    draft.sourceFolders = pathsOf(m_sourceFolders);
    draft.explicitImagePaths = pathsOf(m_explicitImages);
    draft.excludedImagePaths = excludedPathList();
    draft.referencePaths = pathsOf(m_referenceImages);
    draft.updatedAt = m_clock.wallNow();
    return enqueuePersistence(std::move(draft), draftFileName(m_workflow));
}

void BatchViewModel::scheduleDraftSave()
{
    if (!m_draftPersistenceEnabled)
        return;
    // Cancelling the old token wakes its sleeper with elapsed false, so only the newest scheduled
    // save reaches flushWorkflowDraft.
    m_draftSaveCancel.cancel();
    m_draftSaveCancel = CancelToken::create();
    debouncedDraftSave(this, &m_clock, m_draftSaveCancel);
}

QCoro::Task<> BatchViewModel::debouncedDraftSave(QPointer<BatchViewModel> self, Clock *clock, CancelToken cancel)
{
    const bool elapsed = co_await clock->sleep(draftDebounce, cancel);
    if (!elapsed || !self)
        co_return;
    self->flushWorkflowDraft();
}

// Called from the background load, so the disk checks stay off the GUI thread. Folders must still
// be directories and images must have an image extension and be readable. Excluded paths are kept
// as written, and references are capped at maximumReferences after filtering.
BatchViewModel::DraftInputs BatchViewModel::existingDraftInputs(const WorkflowDraft &draft)
{
    // Files may have gone since the draft was written: what is missing is dropped without a word.
    const FolderScanner scanner;
    const auto isImage = [&scanner](const QString &path) {
        return FolderScanner::hasImageExtension(path) && scanner.isReadableImage(path);
    };
    DraftInputs inputs;
    inputs.sourceFolders = fileUrls(draft.sourceFolders, [](const QString &path) { return QFileInfo(path).isDir(); });
    inputs.explicitImages = fileUrls(draft.explicitImagePaths, isImage);
    const QStringList excluded = draft.excludedImagePaths.value_or(QStringList{});
    inputs.excludedPaths = QSet<QString>(excluded.begin(), excluded.end());
    inputs.referenceImages = fileUrls(draft.referencePaths, isImage).mid(0, maximumReferences);
    return inputs;
}

void BatchViewModel::applyWorkflowDraft(const std::optional<WorkflowDraft> &draft, const DraftInputs &inputs)
{
    // Nothing changes when there is no draft or the draft is not acceptable for the current
    // workflow.
    if (!draft || !draft->isAcceptable(m_workflow))
        return;
    const WorkflowDraftRestoreSettings restored = draft->restoreSettings();
    setPrompt(draft->prompt);
    if (m_workflow == LumerantWorkflow::promptOnly) {
        setMode(draft->mode);
    } else {
        // A missing or free controlled mode falls back to model for faceSwap and to
        // modelAndBackground otherwise. For example, a faceSwap draft with freeMode true and no
        // controlled mode leaves m_controlledMode at model and the mode at free.
        const GenerationMode fallback = m_workflow == LumerantWorkflow::faceSwap ? GenerationMode::model : GenerationMode::modelAndBackground;
        GenerationMode controlled = restored.controlledMode.value_or(fallback);
        if (controlled == GenerationMode::free)
            controlled = fallback;
        m_controlledMode = controlled;
        setMode(restored.freeMode ? GenerationMode::free : controlled);
        setIsFreeMode(restored.freeMode);
    }
    // A saved original ratio is restored as square.
    setRatio(draft->ratio == AspectRatioOption::original ? AspectRatioOption::square : draft->ratio);
    setPerImage(draft->perImage);
    setStrict(draft->strict);
    setMaintainReference(draft->maintainReference);
    setReferenceFace(draft->referenceFace);
    setReferenceClothing(draft->referenceClothing);
    setReferencePose(draft->referencePose);
    setReferenceBackground(draft->referenceBackground);
    setSuiteMode(m_workflow == LumerantWorkflow::productModel && draft->suiteMode);
    setCommercePlatform(draft->commercePlatform);
    setVariationProfile(restored.variationProfile);
    setIncludeSubfolders(restored.includeSubfolders);

    // Scoped access is retained for every restored URL before the setters below use them.
    m_scopedAccess.retain(inputs.sourceFolders + inputs.explicitImages + inputs.referenceImages);
    setReferenceImages(inputs.referenceImages);
    if (!inputs.referenceImages.isEmpty())
        setSelectedReferencePath(QDir::cleanPath(inputs.referenceImages.first().toLocalFile()));
    // Settings and references are restored even without sources. The source setters and
    // rebuildSources run only when a folder or explicit image survived the checks, so exclusions
    // alone are not applied.
    if (inputs.sourceFolders.isEmpty() && inputs.explicitImages.isEmpty())
        return;
    setSourceFolders(inputs.sourceFolders);
    setExplicitImages(dedupe(inputs.explicitImages));
    setExcludedPaths(inputs.excludedPaths);
    rebuildSources(false);
}

// The state a fresh launch leaves: not running, no jobs, images, references, sources or
// exclusions, a blank prompt and no output location. Restoring only then keeps anything the user
// has already entered.
bool BatchViewModel::isPristineForPersistedStateRestore() const
{
    return !m_isRunning && m_jobs.isEmpty() && m_images.isEmpty() && m_referenceImages.isEmpty() && m_sourceFolders.isEmpty()
        && m_explicitImages.isEmpty() && m_excludedPaths.isEmpty() && m_prompt.trimmed().isEmpty() && m_outputLocation.isEmpty();
}

QCoro::Task<> BatchViewModel::reloadPersistedStateIfPristine()
{
    // Checked again after the background load, because the user may have edited the form while it
    // ran.
    if (!isPristineForPersistedStateRestore())
        co_return;
    QPointer<BatchViewModel> self(this);
    // The lambda captures copies of the persistence object and document name, so the background
    // thread does not touch the engine.
    auto load = [persistence = m_persistence, name = draftFileName(m_workflow)] {
        StartupDocuments documents;
        const auto draft = persistence.loadThrowing<WorkflowDraft>(name);
        if (draft) {
            documents.draft = draft.value();
            documents.inputs = existingDraftInputs(draft.value());
        }
        documents.outputLocation = persistence.loadOutputLocation();
        documents.outputLocationDocumentExists = persistence.hasBoundedRegularFile(Persistence::outputLocationName());
        return documents;
    };
    const StartupDocuments documents = co_await runInBackground(load);
    if (!self)
        co_return;
    if (isPristineForPersistedStateRestore()) {
        // Draft saving is switched off so the setters' scheduled saves do not write the draft back
        // while it is being applied, then put back to its earlier state.
        const bool wasEnabled = m_draftPersistenceEnabled;
        m_draftPersistenceEnabled = false;
        applyWorkflowDraft(documents.draft, documents.inputs);
        restoreOutputLocationIfNeeded(documents.outputLocation);
        if (!documents.outputLocation && documents.outputLocationDocumentExists)
            presentMissingSavedOutputLocation();
        m_draftPersistenceEnabled = wasEnabled;
    }
    // Answers paid for before a kill reach the output folder now, whatever the user does next.
    commitWaitingAnswers();
    // Returns only once the staged-answer passes are done.
    co_await m_passes.passesDone();
}

void BatchViewModel::presentMissingSavedOutputLocation()
{
    presentLocalizedAlert(QStringLiteral("outputLocationInvalid"));
    // A new watch starts only when no live one exists, meaning a token that cannot be cancelled or
    // one already cancelled, so repeated alerts do not stack watchers.
    if (!m_savedOutputLocationWatch.canBeCancelled() || m_savedOutputLocationWatch.isCancelled()) {
        m_savedOutputLocationWatch = CancelToken::create();
        watchSavedOutputLocation(this, m_savedOutputLocationWatch);
    }
}

QCoro::Task<> BatchViewModel::watchSavedOutputLocation(QPointer<BatchViewModel> self, CancelToken cancel)
{
    // A folder on a disk that comes back, or one the user puts back, is taken again within a
    // retry, and the alert about it goes.
    const QString missing = QStringLiteral("outputLocationInvalid");
    // Loops while no output location is set and the missing-folder alert is still showing.
    // Choosing a folder or replacing the alert ends it, and the final cancel marks the watch
    // finished so a later alert can start a new one.
    while (self && self->m_outputLocation.isEmpty() && self->alertKeyText() == missing) {
        const bool elapsed = co_await self->m_clock.sleep(waitingAnswerRetry, cancel);
        if (!self || !elapsed)
            co_return;
        co_await self->retakeSavedOutputLocation();
    }
    if (self)
        self->m_savedOutputLocationWatch.cancel();
}

QCoro::Task<> BatchViewModel::retakeSavedOutputLocation()
{
    const QString missing = QStringLiteral("outputLocationInvalid");
    // The same conditions are checked again after the background load, since the user may have
    // chosen a folder or changed the alert meanwhile.
    if (!m_outputLocation.isEmpty() || alertKeyText() != missing)
        co_return;
    QPointer<BatchViewModel> self(this);
    auto load = [persistence = m_persistence] { return persistence.loadOutputLocation(); };
    const std::optional<QUrl> folder = co_await runInBackground(load);
    if (!self || !folder || !m_outputLocation.isEmpty() || alertKeyText() != missing
        || !OutputLocationSafety::isSafeDirectory(*folder, false))
        co_return;
    restoreOutputLocationIfNeeded(folder);
    if (!m_outputLocation.isEmpty())
        dismissAlert();
}

// Does nothing when a location is already set or none was saved. The first safety check runs
// before scoped access is retained and the second, with the flag set, only after it; a failure at
// either raises the missing-folder alert instead of setting the location.
void BatchViewModel::restoreOutputLocationIfNeeded(const std::optional<QUrl> &folder)
{
    if (!m_outputLocation.isEmpty() || !folder)
        return;
    if (!OutputLocationSafety::isSafeDirectory(*folder, false)) {
        presentMissingSavedOutputLocation();
        return;
    }
    m_scopedAccess.retain({*folder});
    if (!OutputLocationSafety::isSafeDirectory(*folder, true)) {
        presentMissingSavedOutputLocation();
        return;
    }
    m_suggestedOutputLocation = *folder;
    m_didConfirmOutputLocation = true;
    setOutputLocation(*folder);
}

// --- Snapshot --------------------------------------------------------------------------------------

BatchSnapshot BatchViewModel::makeSnapshot(const QUrl &batchFolder) const
{
    // Each snapshot gets a new UUID and the current wall time.
    BatchSnapshot snapshot;
    snapshot.schemaVersion = BatchSnapshot::currentSchemaVersion;
    snapshot.id = QUuid::createUuid();
    snapshot.createdAt = m_clock.wallNow();
    snapshot.sourceFolder = batchFolder.toLocalFile();
    const std::optional<QUrl> output = outputFolder();
    // Without a chosen output folder, the snapshot records the AI_OUTPUT subfolder of the batch
    // folder.
    snapshot.outputFolder = output ? output->toLocalFile() : batchFolder.toLocalFile() + QStringLiteral("/AI_OUTPUT");
    snapshot.prompt = m_prompt;
    snapshot.mode = m_mode;
    snapshot.ratio = m_ratio;
    snapshot.strict = m_strict;
    snapshot.perImage = m_perImage;
    snapshot.jobs = m_jobs;
    snapshot.referencePaths = pathsOf(m_referenceImages);
    snapshot.maintainReference = m_maintainReference;
    snapshot.referenceFace = m_referenceFace;
    snapshot.referenceClothing = m_referenceClothing;
    snapshot.referencePose = m_referencePose;
    snapshot.referenceBackground = m_referenceBackground;
    snapshot.promptOnly = promptOnly();
    snapshot.sourceFolders = pathsOf(m_sourceFolders);
    snapshot.explicitImagePaths = pathsOf(m_explicitImages);
    snapshot.excludedImagePaths = QStringList(m_excludedPaths.begin(), m_excludedPaths.end());
    snapshot.includeSubfolders = m_includeSubfolders;
    snapshot.concurrency = m_services.concurrency.value();
    snapshot.workflow = m_workflow;
    snapshot.suiteMode = m_suiteMode;
    snapshot.commercePlatform = m_commercePlatform;
    snapshot.currentPreviewBatchID = m_currentPreviewBatchID;
    snapshot.batchAnchorPath = m_batchAnchorPath;
    snapshot.lastStartedPrompt = m_lastStartedPrompt;
    snapshot.selectedReferencePath = m_selectedReferencePath;
    // Bookmarks are stored next to the plain paths so that restore can resolve them first and fall
    // back to the paths.
    snapshot.sourceBookmarks = SecurityScopedAccess::bookmarks(m_sourceFolders + m_explicitImages);
    snapshot.referenceBookmarks = SecurityScopedAccess::bookmarks(m_referenceImages);
    // As in the draft, promptOnly leaves the mode fields unset.
    if (m_workflow != LumerantWorkflow::promptOnly) {
        snapshot.freeMode = m_isFreeMode;
        snapshot.controlledMode = m_controlledMode;
    }
    return snapshot;
}

PersistenceWrite BatchViewModel::saveSnapshotTask(const QUrl &batchFolder)
{
    // The launch read is ensured before anything is written. The unfinished jobs are taken from
    // the snapshot before it is moved into the write.
    m_passes.ensureLaunchRead();
    BatchSnapshot snapshot = makeSnapshot(batchFolder);
    StagedAnswers::UnfinishedJobs unfinished = StagedAnswers::unfinishedJobs(snapshot.jobs);
    const PersistenceWrite write = enqueuePersistence(std::move(snapshot), Persistence::activeSnapshotName(m_workflow));
    // The passes and the last-snapshot fields record the revision current once the write is
    // enqueued.
    m_passes.trackSnapshotWrite(write, m_persistenceRevision, std::move(unfinished));
    m_passes.dropSavedSnapshot();
    m_lastSnapshotWrite = write;
    m_lastSnapshotRevision = m_persistenceRevision;
    return write;
}

std::optional<PersistenceWrite> BatchViewModel::saveCurrent()
{
    // With no batch folder, nothing is saved and nullopt is returned.
    if (m_folder.isEmpty())
        return std::nullopt;
    return saveSnapshotTask(m_folder);
}

} // namespace lumerant
