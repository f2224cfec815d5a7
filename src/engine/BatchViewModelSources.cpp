/*
 * Keeps the batch's source images, reference images and output folder in step for BatchViewModel.
 * Chosen items pass through addChosen to loadItems, which merges folders and single images into
 * the stored lists; rebuildSources then starts applyScan, which scans the folders in the
 * background, drops excluded paths and discards jobs whose source has gone. Paths are compared in
 * their cleaned local form, so two spellings of one file count as one. The editing entry points
 * return early while m_isRunning is set. The output folder is picked through pickOutputLocation,
 * and keepOutputLocation checks it and saves a bookmark before the window uses it.
 */
#include "engine/BatchViewModel.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/Background.h"
#include "engine/EngineDesktop.h"
#include "library/OutputFileCoordinator.h"
#include "library/OutputLocationSafety.h"
#include "localisation/Localizer.h"
#include "model/SavedOutputLocation.h"

namespace lumerant {

namespace {

// Two URLs name the same file when their cleaned local paths match, e.g. "/a/./b.png" and
// "/a//b.png" both become "/a/b.png".
bool sameFile(const QUrl &a, const QUrl &b)
{
    return BatchViewModel::standardizedPath(a) == BatchViewModel::standardizedPath(b);
}

// The appended '/' keeps "/photos2/x.png" from counting as inside "/photos"; a folder that already
// ends in '/' is used as it is.
bool isContainedIn(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// Takes the directory part of the local path, e.g. "/a/b/c.png" gives "/a/b".
QUrl parentFolder(const QUrl &url)
{
    return QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).path());
}

} // namespace

// QDir::cleanPath removes "." and ".." segments and repeated separators; it does not resolve
// symbolic links.
QString BatchViewModel::standardizedPath(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}

// The first URL for each cleaned path is kept. The result is then sorted by raw local path, and
// the stable sort keeps the input order among equal strings. For example, [/b.png, /a.png,
// /./b.png] becomes [/a.png, /b.png].
QList<QUrl> BatchViewModel::dedupe(const QList<QUrl> &urls)
{
    QList<QUrl> kept;
    QSet<QString> seen;
    for (const QUrl &url : urls) {
        if (!seen.contains(standardizedPath(url))) {
            seen.insert(standardizedPath(url));
            kept.append(url);
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const QUrl &a, const QUrl &b) { return a.toLocalFile() < b.toLocalFile(); });
    return kept;
}

// The && short-circuits, so the file is opened for the readability check only when the URL is
// local and has an image extension.
bool BatchViewModel::isAcceptedImage(const QUrl &url) const
{
    const QString path = url.toLocalFile();
    return url.isLocalFile() && FolderScanner::hasImageExtension(path) && m_scanner.isReadableImage(path);
}

void BatchViewModel::chooseItems()
{
    // The returned task is not awaited; the panel's result is handled inside addChosen whenever it
    // arrives.
    addChosen(this, m_services.desktop.chooseSourceItems(), &BatchViewModel::loadItems);
}

// self is a QPointer, so a view model destroyed while the panel is open is detected after the
// await and nothing is added. A cancelled panel gives nullopt and also adds nothing.
QCoro::Task<> BatchViewModel::addChosen(QPointer<BatchViewModel> self, QCoro::Task<std::optional<QList<QUrl>>> panel,
                                        void (BatchViewModel::*add)(const QList<QUrl> &))
{
    const std::optional<QList<QUrl>> chosen = co_await std::move(panel);
    if (!chosen || !self)
        co_return;
    self->m_scopedAccess.retain(*chosen);
    (self->*add)(*chosen);
}

void BatchViewModel::loadItems(const QList<QUrl> &urls)
{
    // While a run is in progress, the sources stay as they are.
    if (m_isRunning)
        return;
    m_scopedAccess.retain(urls);
    // The method edits copies and stores them through the setters once at the end, so observers
    // see each list change once.
    QList<QUrl> folders = m_sourceFolders;
    QList<QUrl> explicitImages = m_explicitImages;
    QSet<QString> excluded = m_excludedPaths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()) {
            const bool known = std::any_of(folders.begin(), folders.end(), [&url](const QUrl &folder) { return sameFile(folder, url); });
            // A folder is added once, however it was spelled; items that are neither directories
            // nor accepted images are ignored.
            if (!known)
                folders.append(url);
        } else if (isAcceptedImage(url)) {
            // An image the user removed earlier, and now chooses again, is taken off the exclusion
            // list so the rescan keeps it.
            excluded.remove(url.toLocalFile());
            explicitImages.append(url);
        }
    }
    setSourceFolders(std::move(folders));
    setExcludedPaths(std::move(excluded));
    setExplicitImages(dedupe(explicitImages));
    // Passing true shows the "noImages" alert if the rescan finds nothing.
    rebuildSources(true);
}

void BatchViewModel::rebuildSources(bool showEmptyAlert)
{
    // Cancelling the previous token makes an earlier scan that is still running discard its
    // result, so only the newest scan applies.
    m_scanCancel.cancel();
    m_scanCancel = CancelToken::create();
    m_scanning = true;
    applyScan(m_sourceFolders, m_explicitImages, m_excludedPaths, m_includeSubfolders, showEmptyAlert, m_scanCancel);
}

// The arguments are taken by value, so the coroutine keeps its own copies across the background
// wait while the members change.
QCoro::Task<> BatchViewModel::applyScan(QList<QUrl> folders, QList<QUrl> explicitImages, QSet<QString> excluded,
                                         bool recursive, bool showEmptyAlert, CancelToken cancel)
{
    QPointer<BatchViewModel> self(this);
    const FolderScanner scanner;
    // The lambda captures a local scanner and the folder list by value, so the background thread
    // never touches members of the view model.
    auto scan = [folders, recursive, scanner] {
        QList<QUrl> found;
        for (const QUrl &folder : folders) {
            for (const QString &path : scanner.scan(folder.toLocalFile(), recursive))
                found.append(QUrl::fromLocalFile(path));
        }
        return found;
    };
    const QList<QUrl> scanned = co_await runInBackground(scan);
    // A scan that was superseded returns without clearing m_scanning, because the newer scan has
    // already set it again.
    if (!self || cancel.isCancelled())
        co_return;
    m_scanning = false;

    QList<QUrl> kept;
    // Excluded entries are raw toLocalFile strings, so the check compares them with each URL's raw
    // local path.
    for (const QUrl &url : dedupe(scanned + explicitImages)) {
        if (!excluded.contains(url.toLocalFile()))
            kept.append(url);
    }
    setImages(kept);
    reconcileSelectedSource();

    QSet<QString> keptPaths;
    for (const QUrl &url : kept)
        keptPaths.insert(url.toLocalFile());
    QSet<QString> vanished;
    // Vanished paths are collected first because discardJobs replaces m_jobs, which this loop is
    // iterating. Prompt-only jobs have no source file and are always kept.
    for (const ImageJob &job : m_jobs) {
        if (!job.isPromptOnly() && !keptPaths.contains(job.sourcePath))
            vanished.insert(job.sourcePath);
    }
    for (const QString &path : vanished)
        discardJobs(path);

    // The shown folder is the first queue root, else the parent of the first explicit image, else
    // empty.
    const QList<QUrl> roots = queueRoots();
    if (!roots.isEmpty())
        setFolder(roots.first());
    else if (!explicitImages.isEmpty())
        setFolder(parentFolder(explicitImages.first()));
    else
        setFolder(QUrl());

    if (showEmptyAlert && m_images.isEmpty())
        presentLocalizedAlert(QStringLiteral("noImages"));
    Q_EMIT sourcesRebuilt();
}

void BatchViewModel::selectSource(const QUrl &url)
{
    // The selection is stored only for a URL that is among the current images, and it is stored in
    // cleaned form.
    if (std::any_of(m_images.begin(), m_images.end(), [&url](const QUrl &image) { return sameFile(image, url); }))
        setSelectedSourcePath(standardizedPath(url));
}

void BatchViewModel::selectReference(const QUrl &url)
{
    if (std::any_of(m_referenceImages.begin(), m_referenceImages.end(), [&url](const QUrl &image) { return sameFile(image, url); }))
        setSelectedReferencePath(standardizedPath(url));
}

// The current selection is kept while it is still among the images; otherwise the first image is
// used, and an empty list gives nullopt. For example, with current "/x.png" gone and images
// [/a.png, /b.png], the result is "/a.png".
std::optional<QString> BatchViewModel::preferredSourcePath(const std::optional<QString> &current, const QList<QUrl> &images)
{
    if (current && std::any_of(images.begin(), images.end(), [&current](const QUrl &image) { return standardizedPath(image) == *current; }))
        return current;
    if (images.isEmpty())
        return std::nullopt;
    return standardizedPath(images.first());
}

void BatchViewModel::reconcileSelectedSource()
{
    setSelectedSourcePath(preferredSourcePath(m_selectedSourcePath, m_images));
}

void BatchViewModel::chooseReferences()
{
    if (!m_isRunning)
        addChosen(this, m_services.desktop.chooseReferenceImages(), &BatchViewModel::addReferences);
}

void BatchViewModel::addReferences(const QList<QUrl> &urls)
{
    if (m_isRunning)
        return;
    QList<QUrl> combined = m_referenceImages;
    for (const QUrl &url : urls) {
        if (isAcceptedImage(url))
            combined.append(url);
    }
    // The cap is applied after the sort, so with more than maximumReferences the alphabetically
    // first paths are kept, not the newest ones.
    combined = dedupe(combined);
    if (combined.size() > maximumReferences)
        combined.resize(maximumReferences);
    setReferenceImages(combined);
    const bool selectionKept = m_selectedReferencePath
        && std::any_of(combined.begin(), combined.end(), [this](const QUrl &url) { return standardizedPath(url) == *m_selectedReferencePath; });
    // An existing reference selection survives if it is still in the list; otherwise the first
    // reference, or none, is selected.
    if (!selectionKept)
        setSelectedReferencePath(combined.isEmpty() ? std::nullopt : std::optional(standardizedPath(combined.first())));
    // Keeping the reference is switched on whenever at least one reference exists.
    setMaintainReference(!combined.isEmpty());
}

void BatchViewModel::clearReferences()
{
    if (m_isRunning)
        return;
    setReferenceImages({});
    setSelectedReferencePath(std::nullopt);
    setMaintainReference(false);
}

void BatchViewModel::removeReference(QUrl url)
{
    if (m_isRunning)
        return;
    QList<QUrl> references = m_referenceImages;
    references.removeIf([&url](const QUrl &reference) { return sameFile(reference, url); });
    setReferenceImages(references);
    if (references.isEmpty())
        setMaintainReference(false);
    // The selection is moved to the first remaining reference when it was the removed one, or when
    // selectedReferenceURL no longer finds it.
    if (m_selectedReferencePath == standardizedPath(url) || !selectedReferenceURL())
        setSelectedReferencePath(references.isEmpty() ? std::nullopt : std::optional(standardizedPath(references.first())));
}

void BatchViewModel::removeSource(QUrl url)
{
    if (m_isRunning)
        return;
    QSet<QString> excluded = m_excludedPaths;
    // Exclusion stops the next folder rescan from bringing the file back; m_images is trimmed
    // directly, so no rescan is needed.
    excluded.insert(url.toLocalFile());
    setExcludedPaths(std::move(excluded));
    QList<QUrl> explicitImages = m_explicitImages;
    explicitImages.removeIf([&url](const QUrl &image) { return sameFile(image, url); });
    setExplicitImages(std::move(explicitImages));
    QList<QUrl> images = m_images;
    images.removeIf([&url](const QUrl &image) { return sameFile(image, url); });
    setImages(std::move(images));
    discardJobs(url.toLocalFile());
    if (m_images.isEmpty())
        setFolder(QUrl());
    reconcileSelectedSource();
}

void BatchViewModel::removeSources(const QSet<QString> &paths)
{
    if (m_isRunning)
        return;
    for (const QString &path : paths) {
        // The prompt-only path is a marker, not a file, so only its jobs are dropped and nothing
        // is excluded.
        if (path == ImageJob::promptOnlySourcePath)
            discardJobs(path);
        else
            removeSource(QUrl::fromLocalFile(path));
    }
    const bool previewHasJobs = std::any_of(m_jobs.begin(), m_jobs.end(),
                                            [this](const ImageJob &job) { return job.batchID == m_currentPreviewBatchID; });
    // If the previewed batch lost all its jobs, the preview moves to the batch of the last
    // remaining job, or to none.
    if (m_currentPreviewBatchID && !previewHasJobs)
        setCurrentPreviewBatchID(m_jobs.isEmpty() ? std::nullopt : m_jobs.last().batchID);
}

// The deepest source folder that contains the image owns it, e.g. with folders /p and /p/q the
// image /p/q/r.png belongs to /p/q. An image outside every folder belongs to its parent directory.
QUrl BatchViewModel::owningRoot(const QUrl &image) const
{
    const QString path = standardizedPath(image);
    std::optional<QUrl> best;
    for (const QUrl &folder : m_sourceFolders) {
        const QString folderPath = standardizedPath(folder);
        if (isContainedIn(path, folderPath) && (!best || folderPath.size() > standardizedPath(*best).size()))
            best = folder;
    }
    return best.value_or(parentFolder(image));
}

QList<QUrl> BatchViewModel::images(const QUrl &root) const
{
    QList<QUrl> owned;
    for (const QUrl &image : m_images) {
        if (sameFile(owningRoot(image), root))
            owned.append(image);
    }
    return owned;
}

void BatchViewModel::removeRoot(QUrl root)
{
    if (m_isRunning)
        return;
    // Owned images are gathered before m_sourceFolders changes, because owningRoot reads that
    // list.
    QSet<QString> owned;
    for (const QUrl &image : images(root))
        owned.insert(image.toLocalFile());
    QList<QUrl> folders = m_sourceFolders;
    folders.removeIf([&root](const QUrl &folder) { return sameFile(folder, root); });
    setSourceFolders(std::move(folders));
    QList<QUrl> explicitImages = m_explicitImages;
    // An explicit image goes with the root only when its direct parent is that root.
    explicitImages.removeIf([&root](const QUrl &image) { return sameFile(parentFolder(image), root); });
    setExplicitImages(std::move(explicitImages));
    QList<QUrl> images = m_images;
    images.removeIf([&owned](const QUrl &image) { return owned.contains(image.toLocalFile()); });
    setImages(std::move(images));
    for (const QString &path : owned)
        discardJobs(path);
    const QList<QUrl> roots = queueRoots();
    setFolder(roots.isEmpty() ? QUrl() : roots.first());
    reconcileSelectedSource();
}

void BatchViewModel::releaseClaim(const ImageJob &job)
{
    if (!job.outputPath)
        return;
    OutputFileCoordinator::release(*job.outputPath, job.id);
    // The claim is released in the coordinator and forgotten locally, so the output path can be
    // reserved again.
    m_reservedOutputPaths.remove(*job.outputPath);
}

void BatchViewModel::forgetJob(const ImageJob &job)
{
    releaseClaim(job);
    // An answer on its way in is committed by the task that sent for it, and a staged one by the
    // next pass: paid work reaches its file whatever became of its job. Only a score is no longer
    // wanted.
    m_claims.value(job.id).check.cancel();
}

void BatchViewModel::discardJobs(const QString &sourcePath)
{
    QList<ImageJob> kept;
    for (const ImageJob &job : m_jobs) {
        if (job.sourcePath != sourcePath) {
            kept.append(job);
            continue;
        }
        forgetJob(job);
    }
    // m_jobs is replaced only when something was removed, so an unmatched path causes no change
    // notification.
    if (kept.size() != m_jobs.size())
        setJobs(std::move(kept));
}

void BatchViewModel::clearBatch()
{
    if (m_isRunning)
        return;
    // Pending preparation and scans are cancelled first, so no late result refills the cleared
    // lists.
    m_preparationCancel.cancel();
    m_scanCancel.cancel();
    m_scanning = false;
    for (const ImageJob &job : m_jobs)
        forgetJob(job);
    // A request on the wire was charged: its task keeps its claim, so that a quit still waits for
    // its answer, which becomes a file, and its run reads the credits once the last one is in.
    m_claims.removeIf([](const std::pair<const QUuid &, Claim &> &claim) { return !claim.second.sent; });
    // Releasing all scoped access would also drop the output folder, so that folder is retained
    // again and stays writable.
    m_scopedAccess.releaseAll();
    if (!m_outputLocation.isEmpty())
        m_scopedAccess.retain({m_outputLocation});
    setFolder(QUrl());
    setSourceFolders({});
    setExplicitImages({});
    setImages({});
    setReferenceImages({});
    setExcludedPaths({});
    setSelectedSourcePath(std::nullopt);
    setSelectedReferencePath(std::nullopt);
    setJobs({});
    setCurrentPreviewBatchID(std::nullopt);
    setPrompt(QString());
    m_lastStartedPrompt.clear();
    m_batchAnchorPath.reset();
    m_reservedOutputPaths.clear();
    setFailureNotice(std::nullopt);
    m_presentedFailureJobIDs.clear();
    // The active snapshot for this workflow is cleared and the draft is written out, so a relaunch
    // does not bring back the old batch.
    enqueueClear(Persistence::activeSnapshotName(m_workflow));
    flushWorkflowDraft();
}

void BatchViewModel::requestOutputLocation()
{
    chooseOutputLocation();
}

QCoro::Task<bool> BatchViewModel::chooseOutputLocation()
{
    return pickOutputLocation(this);
}

QCoro::Task<bool> BatchViewModel::pickOutputLocation(QPointer<BatchViewModel> self)
{
    // A second request while the panel is open returns false at once instead of opening another
    // panel.
    if (self->m_outputPanelOpen)
        co_return false;
    self->m_outputPanelOpen = true;
    // The panel starts at the current location if there is one, else at the suggested one.
    const QUrl start = self->m_outputLocation.isEmpty() ? self->m_suggestedOutputLocation : self->m_outputLocation;
    const QString button = Localizer::textFor(self->m_services.preferences, QStringLiteral("chooseOutput"));
    const std::optional<QUrl> chosen = co_await self->m_services.desktop.chooseOutputFolder(start, button);
    if (!self)
        co_return false;
    self->m_outputPanelOpen = false;
    // A cancelled panel gives nullopt and false; otherwise the result is whether
    // keepOutputLocation accepted the folder.
    co_return chosen && self->keepOutputLocation(*chosen);
}

bool BatchViewModel::keepOutputLocation(const QUrl &chosen)
{
    if (chosen.isEmpty())
        return false;
    // The folder is checked before scoped access is retained and again after with the second
    // argument true. Failing either check alerts and keeps nothing.
    if (!OutputLocationSafety::isSafeDirectory(chosen, false)) {
        presentLocalizedAlert(QStringLiteral("outputLocationInvalid"));
        return false;
    }
    m_scopedAccess.retain({chosen});
    if (!OutputLocationSafety::isSafeDirectory(chosen, true)) {
        presentLocalizedAlert(QStringLiteral("outputLocationInvalid"));
        return false;
    }
    const QList<QByteArray> bookmarks = SecurityScopedAccess::bookmarks({chosen});
    // Without a bookmark the choice could not be saved for later launches, so it is rejected.
    if (bookmarks.isEmpty()) {
        presentLocalizedAlert(QStringLiteral("outputLocationSaveFailed"));
        return false;
    }
    enqueuePersistence(SavedOutputLocation{standardizedPath(chosen), bookmarks.first()}, Persistence::outputLocationName());
    m_suggestedOutputLocation = chosen;
    m_didConfirmOutputLocation = true;
    setOutputLocation(chosen);
    return true;
}

bool BatchViewModel::hasConfirmedOutputLocation() const
{
    return m_didConfirmOutputLocation && !m_outputLocation.isEmpty() && OutputLocationSafety::isSafeDirectory(m_outputLocation, true);
}

QCoro::Task<bool> BatchViewModel::ensureOutputLocationForThisWindow()
{
    return confirmOutputLocation(this);
}

// A location that is set but no longer confirmed or safe is cleared and reported before the user
// is asked to pick again.
QCoro::Task<bool> BatchViewModel::confirmOutputLocation(QPointer<BatchViewModel> self)
{
    if (self->hasConfirmedOutputLocation())
        co_return true;
    if (!self->m_outputLocation.isEmpty()) {
        self->m_suggestedOutputLocation.clear();
        self->m_didConfirmOutputLocation = false;
        self->setOutputLocation(QUrl());
        self->presentLocalizedAlert(QStringLiteral("outputLocationInvalid"));
    }
    const bool picked = co_await pickOutputLocation(self);
    co_return picked;
}

QCoro::Task<> BatchViewModel::afterOutputConfirmed(QPointer<BatchViewModel> self, std::function<void(BatchViewModel &)> then)
{
    const bool confirmed = co_await confirmOutputLocation(self);
    // The continuation runs only if a folder was confirmed and the view model still exists.
    if (confirmed && self)
        then(*self);
}

void BatchViewModel::revealOutput()
{
    const std::optional<QUrl> target = outputFolder();
    if (!target || !OutputLocationSafety::isSafeDirectory(m_outputLocation, true))
        return;
    // The target must be a safe child of the resolved base before it is created, and it is
    // resolved again before opening, so what is shown stays under the output location.
    const QUrl base = QUrl::fromLocalFile(OutputLocationSafety::resolvedPath(m_outputLocation.toLocalFile()));
    if (!OutputLocationSafety::isSafeChildPath(*target, base))
        return;
    QDir().mkpath(target->toLocalFile());
    if (const std::optional<QUrl> resolved = OutputLocationSafety::safeChildDirectory(*target, base))
        QCoro::connect(m_services.desktop.openFolder(*resolved), this, [this](bool shown) {
            if (!shown)
                presentLocalizedAlert(QStringLiteral("folderOpenerUnavailable"));
        });
}

void BatchViewModel::prepareForReopen()
{
    // In the prompt-only workflow only the anime and free modes are kept; any other mode is
    // switched to anime.
    if (m_workflow == LumerantWorkflow::promptOnly && m_mode != GenerationMode::anime && m_mode != GenerationMode::free)
        setMode(GenerationMode::anime);
}

} // namespace lumerant
