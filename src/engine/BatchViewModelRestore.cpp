/*
 * Brings the batch back from its saved snapshot at launch. restore() starts the launch read and
 * loadAndRestore, which waits for the staged-answer passes. It then loads the snapshot in the
 * background, preferring the copy the passes hold and otherwise reading the workflow's document
 * and then the legacy one, and checks the staged-answer records. applyRestoredSnapshot rebuilds
 * settings, sources, images, references and jobs, settles jobs whose answers were already staged,
 * and saves the snapshot again when anything changed. A new restore() cancels one still in flight.
 */
#include "engine/BatchViewModel.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoroFuture>

#include "base/Background.h"

namespace lumerant {

namespace {

// Unlike the draft loader, no path is filtered, so entries are restored whether or not they still
// exist.
QList<QUrl> fileUrls(const std::optional<QStringList> &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths.value_or(QStringList{}))
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

// A damaged or hand-edited document may give two jobs one identifier. The first keeps it and the
// others get new ones, so that each job has its own claim, staged file and row.
BatchSnapshot withUniqueJobIDs(BatchSnapshot snapshot)
{
    QSet<QUuid> seen;
    for (ImageJob &job : snapshot.jobs) {
        if (seen.contains(job.id))
            job.id = QUuid::createUuid();
        seen.insert(job.id);
    }
    return snapshot;
}

} // namespace

// A snapshot is rejected when any job has a negative attempt count or the snapshot is not
// acceptable for the workflow.
bool BatchViewModel::snapshotIsValid(const BatchSnapshot &snapshot, LumerantWorkflow workflow)
{
    const bool countsPossible = std::all_of(snapshot.jobs.begin(), snapshot.jobs.end(), [](const ImageJob &job) { return job.attempts >= 0; });
    return countsPossible && snapshot.isAcceptable(workflow);
}

LumerantWorkflow BatchViewModel::inferredWorkflow(const BatchSnapshot &snapshot)
{
    return snapshot.effectiveWorkflow();
}

std::optional<BatchViewModel::SavedSnapshot> BatchViewModel::loadSavedSnapshot(const Persistence &persistence,
                                                                               LumerantWorkflow workflow)
{
    // The workflow's own document is tried first; if it is absent or invalid the legacy one is
    // tried, and the first valid one wins.
    for (const QString &name : {Persistence::activeSnapshotName(workflow), Persistence::legacyActiveSnapshotName()}) {
        if (std::optional<SavedSnapshot> saved = loadSnapshot(persistence, workflow, name))
            return saved;
    }
    return std::nullopt;
}

std::optional<BatchViewModel::SavedSnapshot> BatchViewModel::loadSnapshot(const Persistence &persistence, LumerantWorkflow workflow,
                                                                          const QString &name)
{
    const auto loaded = persistence.loadThrowing<BatchSnapshot>(name);
    if (!loaded)
        return std::nullopt;
    // Identifiers are made unique before validation, so a duplicate never fails the whole
    // snapshot.
    const BatchSnapshot snapshot = withUniqueJobIDs(loaded.value());
    if (!snapshotIsValid(snapshot, workflow))
        return std::nullopt;
    return SavedSnapshot{snapshot, name};
}

void BatchViewModel::restore()
{
    // Only a window without jobs restores.
    if (!m_jobs.isEmpty())
        return;
    // The launch's look at the saved documents runs in the pass that loadAndRestore() waits for,
    // off the GUI thread.
    m_passes.startLaunchRead();
    // Cancelling the earlier token makes its coroutine return after its background load instead of
    // applying a second snapshot.
    m_restoreCancel.cancel();
    m_restoreCancel = CancelToken::create();
    m_restoring = true;
    loadAndRestore(this, m_persistence, m_workflow, m_restoreCancel);
}

QCoro::Task<> BatchViewModel::loadAndRestore(QPointer<BatchViewModel> self, Persistence persistence, LumerantWorkflow workflow,
                                             CancelToken cancel)
{
    // The answers the launch found are committed and recorded first, so that no job comes back
    // without its committed answer.
    co_await self->m_passes.passesDone();
    if (!self)
        co_return;
    // The launch's snapshot as the passes completed it, when they still hold it: its write-back
    // may not be on disk yet, while the records it lets go may already be gone.
    auto load = [persistence, workflow, dataFolder = self->stagingBase(), trust = self->m_passes.recordTrust(),
                 held = self->m_passes.savedSnapshot()] {
        // The held snapshot is preferred over the disk copy.
        std::optional<SavedSnapshot> saved = held ? held : loadSavedSnapshot(persistence, workflow);
        RecordTrust recorded = StagedAnswerPasses::withRecordedFolders(trust, persistence);
        if (saved)
            recorded.chosenFolders.append(saved->snapshot.outputFolder);
        return std::make_pair(saved, StagedAnswers::checkedRecords(dataFolder, workflow, recorded));
    };
    const auto [loaded, answers] = co_await runInBackground(load);
    // A cancelled restore leaves m_restoring as the newer restore set it.
    if (!self || cancel.isCancelled())
        co_return;
    self->m_restoring = false;
    self->m_passes.tellSetAside(answers.setAside);
    // Jobs are checked again because the user may have started work during the load.
    if (loaded && self->m_jobs.isEmpty())
        self->applyRestoredSnapshot(loaded->snapshot, loaded->name, answers.believed);
    self->announceChange();
}

void BatchViewModel::applyRestoredSnapshot(const BatchSnapshot &snapshot, const QString &documentName,
                                           const QList<StagedAnswer> &answers)
{
    // A snapshot inferred for another workflow changes nothing.
    if (inferredWorkflow(snapshot) != m_workflow)
        return;
    setIncludeSubfolders(snapshot.includeSubfolders.value_or(false));

    const bool hasPromptOnlyJob = std::any_of(snapshot.jobs.begin(), snapshot.jobs.end(), [](const ImageJob &job) { return job.isPromptOnly(); });
    // Free mode comes from the snapshot's own field, else the older promptOnly flag, else a free
    // mode or any prompt-only job.
    const bool freeMode = snapshot.freeMode.value_or(snapshot.promptOnly.value_or(snapshot.mode == GenerationMode::free || hasPromptOnlyJob));
    bool suite = false;
    if (m_workflow == LumerantWorkflow::promptOnly) {
        setIsFreeMode(false);
        setMode(snapshot.mode);
    } else {
        setIsFreeMode(false);
        GenerationMode mode = snapshot.mode;
        // A stored non-free controlled mode is kept; otherwise free wins, a free-only snapshot
        // reuses the current controlled mode, and a non-free mode becomes the controlled mode.
        if (snapshot.controlledMode && snapshot.controlledMode != GenerationMode::free) {
            m_controlledMode = *snapshot.controlledMode;
            mode = freeMode ? GenerationMode::free : *snapshot.controlledMode;
        } else if (freeMode) {
            mode = GenerationMode::free;
        } else if (snapshot.mode == GenerationMode::free) {
            mode = m_controlledMode;
        } else {
            m_controlledMode = snapshot.mode;
        }
        setMode(mode);
        setIsFreeMode(freeMode);
        suite = m_workflow == LumerantWorkflow::productModel && snapshot.suiteMode.value_or(false);
    }
    setSuiteMode(suite);
    setCommercePlatform(snapshot.commercePlatform.value_or(CommercePlatform::general));

    // Resolved bookmarks are split into directories and other files; each list falls back to the
    // plain paths only when the bookmarks gave none of its kind.
    const SecurityScopedResolution sources = m_scopedAccess.resolve(snapshot.sourceBookmarks);
    QList<QUrl> folders;
    QList<QUrl> explicitImages;
    for (const QUrl &url : sources.urls) {
        if (QFileInfo(url.toLocalFile()).isDir())
            folders.append(url);
    }
    for (const QUrl &url : sources.urls) {
        if (!folders.contains(url))
            explicitImages.append(url);
    }
    if (folders.isEmpty())
        folders = fileUrls(snapshot.sourceFolders);
    if (explicitImages.isEmpty())
        explicitImages = fileUrls(snapshot.explicitImagePaths);
    setSourceFolders(folders);
    setExplicitImages(explicitImages);
    // The batch folder is the first source folder, else the parent of the first explicit image,
    // else the stored sourceFolder.
    if (!folders.isEmpty())
        setFolder(folders.first());
    else if (!explicitImages.isEmpty())
        setFolder(QUrl::fromLocalFile(QFileInfo(explicitImages.first().toLocalFile()).path()));
    else
        setFolder(QUrl::fromLocalFile(snapshot.sourceFolder));
    const QStringList excluded = snapshot.excludedImagePaths.value_or(QStringList{});
    setExcludedPaths(QSet<QString>(excluded.begin(), excluded.end()));

    QList<QUrl> images;
    // Prompt-only and free faceSwap keep no images. Otherwise job sources, scanned folder images
    // and explicit images are deduplicated and exclusions removed.
    const bool withoutImages = m_workflow == LumerantWorkflow::promptOnly || (m_workflow == LumerantWorkflow::faceSwap && freeMode);
    if (!withoutImages) {
        for (const ImageJob &job : snapshot.jobs) {
            if (!job.isPromptOnly())
                images.append(QUrl::fromLocalFile(job.sourcePath));
        }
        for (const QUrl &folder : folders) {
            for (const QString &path : m_scanner.scan(folder.toLocalFile(), m_includeSubfolders))
                images.append(QUrl::fromLocalFile(path));
        }
        images = dedupe(images + explicitImages);
        images.removeIf([this](const QUrl &url) { return m_excludedPaths.contains(url.toLocalFile()); });
    }
    setImages(images);
    reconcileSelectedSource();

    setPrompt(snapshot.prompt);
    // Without a stored value, the last started prompt defaults to the trimmed prompt, so the title
    // key reads Again.
    m_lastStartedPrompt = snapshot.lastStartedPrompt.value_or(snapshot.prompt.trimmed());
    setRatio(snapshot.ratio == AspectRatioOption::original ? AspectRatioOption::square : snapshot.ratio);
    setStrict(snapshot.strict);
    setPerImage(snapshot.perImage);

    const SecurityScopedResolution references = m_scopedAccess.resolve(snapshot.referenceBookmarks);
    const QList<QUrl> referenceImages = !references.urls.isEmpty() ? references.urls : fileUrls(snapshot.referencePaths);
    setReferenceImages(referenceImages);
    std::optional<QString> selectedReference;
    // The saved selection survives only if it is still among the references; otherwise the first
    // reference is selected.
    for (const QUrl &url : referenceImages) {
        if (QDir::cleanPath(url.toLocalFile()) == snapshot.selectedReferencePath)
            selectedReference = snapshot.selectedReferencePath;
    }
    if (!selectedReference && !referenceImages.isEmpty())
        selectedReference = QDir::cleanPath(referenceImages.first().toLocalFile());
    setSelectedReferencePath(selectedReference);
    // Maintaining the reference needs at least one reference.
    setMaintainReference(!referenceImages.isEmpty() && snapshot.maintainReference.value_or(true));
    setReferenceFace(snapshot.referenceFace.value_or(true));
    setReferenceClothing(snapshot.referenceClothing.value_or(false));
    setReferencePose(snapshot.referencePose.value_or(false));
    setReferenceBackground(snapshot.referenceBackground.value_or(false));

    QHash<QUuid, StagedAnswer> staged;
    for (const StagedAnswer &answer : answers)
        staged.insert(answer.job.id, answer);
    QList<ImageJob> jobs = snapshot.jobs;
    bool settledNow = false;
    for (ImageJob &job : jobs) {
        // No run survives a restart, so a job recorded as generating waits again.
        if (job.status == JobStatus::generating)
            job.status = JobStatus::waiting;
        const auto answer = staged.constFind(job.id);
        if (answer == staged.cend() || job.status == JobStatus::completed)
            continue;
        // An answer in its file completes its job, and a refused one fails it (a kill came before
        // the documents said so); one that waits for its folder keeps the job waiting, and its
        // next run or pass commits it.
        if (answer->committedPath) {
            answer->complete(job);
            m_passes.keepUntilDocumentsLetGo(*answer);
            settledNow = true;
        } else if (answer->refused && job.status != JobStatus::failed) {
            job.status = JobStatus::failed;
            job.error = paidAnswerUnreadableText();
            m_passes.keepUntilDocumentsLetGo(*answer);
            settledNow = true;
        }
    }
    // From here on the window's jobs are what its snapshot says.
    m_passes.dropSavedSnapshot();
    setJobs(jobs);
    // Without a stored preview batch, the last job's batch is shown.
    setCurrentPreviewBatchID(snapshot.currentPreviewBatchID ? snapshot.currentPreviewBatchID : jobs.last().batchID);

    std::optional<QString> anchor = snapshot.batchAnchorPath;
    // Without a stored anchor, the completed output with the lowest outputIndex in the preview
    // batch is taken; stable_sort keeps the saved order among ties.
    if (!anchor) {
        QList<ImageJob> completed;
        for (const ImageJob &job : jobs) {
            if (job.batchID == m_currentPreviewBatchID && job.status == JobStatus::completed && job.outputPath)
                completed.append(job);
        }
        std::stable_sort(completed.begin(), completed.end(), [](const ImageJob &a, const ImageJob &b) { return a.outputIndex < b.outputIndex; });
        if (!completed.isEmpty())
            anchor = completed.first().outputPath;
    }
    // The anchor is sent to the backend as an image: only a file of this window's output folder
    // qualifies, never a path a document names elsewhere.
    m_batchAnchorPath = anchor && QFileInfo::exists(*anchor) && isInOutputFolder(*anchor) ? anchor : std::nullopt;
    // Every recorded output path is reserved again so new outputs do not reuse it.
    m_reservedOutputPaths.clear();
    for (const ImageJob &job : jobs) {
        if (job.outputPath)
            m_reservedOutputPaths.insert(*job.outputPath);
    }

    if (!answers.isEmpty())
        commitWaitingAnswers();
    if (sources.failedCount + references.failedCount > 0)
        presentLocalizedAlert(QStringLiteral("filePermissionRestoreFailed"));
    // Once written, the workflow's own snapshot replaces the older layout's, which then goes.
    const bool legacy = documentName == Persistence::legacyActiveSnapshotName();
    // The snapshot is rewritten when jobs settled, the legacy layout was read or a bookmark was
    // stale, and only when a batch folder is set.
    if ((settledNow || legacy || sources.hasStaleBookmark || references.hasStaleBookmark) && !m_folder.isEmpty())
        saveSnapshotTask(m_folder);
}

} // namespace lumerant
