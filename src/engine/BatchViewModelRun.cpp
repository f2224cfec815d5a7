/*
 * Runs the batch generation lifecycle. A start builds jobs from the listed sources or the prompt,
 * reserves their output names off the GUI thread and writes a snapshot. It can also resolve a
 * subject identity for anime prompt-only jobs before launching a pool of worker coroutines.
 * Workers pull waiting jobs through nextJob, which records a ticketed claim in m_claims; the
 * ticket lets late completions, joins and stops tell whether they still own a job. A run is keyed
 * by m_activeRunID and checked with generationRunIsActive. When nothing is left to send and
 * nothing is running, finishIfNeeded builds a history record, and finishRun refreshes credits,
 * stores the record, clears the snapshot and notifies. Stopping cancels workers and unsent claims
 * but leaves sent claims until their answers settle, and retries reset failed jobs to waiting and
 * start again without making new jobs.
 */
#include "engine/BatchViewModel.h"

#include <algorithm>
#include <limits>

#include <QDir>
#include <QFileInfo>

#include <QCoroFuture>

#include "base/PendingWrites.h"
#include "base/Preferences.h"
#include "engine/AIDataConsentStore.h"
#include "engine/AccountStatusRefresher.h"
#include "engine/EngineDesktop.h"
#include "engine/GenerationNotificationManager.h"
#include "engine/PromptSubjectResolving.h"
#include "library/LibraryStore.h"
#include "library/OutputLocationSafety.h"
#include "localisation/Localizer.h"
#include "service/GenerationConcurrencySettings.h"
#include "service/LumerantServiceSession.h"

namespace lumerant {

namespace {

// Interval a paused worker sleeps between checks of m_isPaused; the sleep ends early when the
// worker's token is cancelled.
constexpr auto pausePoll = std::chrono::milliseconds(300);

} // namespace

bool BatchViewModel::isPromptOnlyJob(const ImageJob &job, const GenerationSettingsSnapshot &settings)
{
    // Either signal alone is enough: the job carries the prompt-only source itself, or its
    // captured settings name the prompt-only workflow.
    return job.isPromptOnly() || settings.workflow == LumerantWorkflow::promptOnly;
}

std::optional<ImageJob> BatchViewModel::job(const QUuid &id) const
{
    // Linear scan by id that returns a copy, so later setJobs calls do not change what the caller
    // holds; an unknown id gives nullopt.
    for (const ImageJob &candidate : m_jobs) {
        if (candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

bool BatchViewModel::isUnfinished(const QUuid &id) const
{
    const std::optional<ImageJob> held = job(id);
    // An unknown id counts as finished, since there is no job left to run for it.
    return held && held->status != JobStatus::completed;
}

void BatchViewModel::setJobStatus(const QUuid &id, JobStatus status, std::optional<QString> error, std::optional<qint64> attempts)
{
    // The error is always overwritten, so passing nullopt clears an earlier message, while
    // attempts changes only when a value is given.
    updateJob(id, [&](ImageJob &job) {
        job.status = status;
        job.error = error;
        if (attempts)
            job.attempts = *attempts;
    });
}

// --- Start ------------------------------------------------------------------------------------------

qint64 BatchViewModel::allocateProductModelVariantBase(qint64 count)
{
    // Reserves n consecutive indexes after the larger of the persisted sequence and the window's
    // largest index; a count of zero or less still reserves one. For example, stored 10, largest
    // job index 14 and count 3 give base 15 and store 17.
    const qint64 n = std::max<qint64>(count, 1);
    // A missing or negative stored value is treated as 0.
    const qint64 stored = std::max<qint64>(m_preferences.integer(productModelVariantSequenceKey).value_or(0), 0);
    qint64 last = stored;
    if (!m_jobs.isEmpty()) {
        const qint64 largest = std::max_element(m_jobs.begin(), m_jobs.end(), [](const ImageJob &a, const ImageJob &b) {
                                   return a.outputIndex < b.outputIndex;
                               })->outputIndex;
        // Negative indexes in the window never pull the base below the stored sequence.
        if (largest >= 0)
            last = std::max(last, largest);
    }
    // When last + n would pass the qint64 range, numbering restarts at 1 instead of overflowing.
    const qint64 base = last >= std::numeric_limits<qint64>::max() - n ? 1 : last + 1;
    // Stores the last index of the block, so the next call continues after it even if these jobs
    // are later removed.
    m_preferences.setInteger(productModelVariantSequenceKey, base + n - 1);
    return base;
}

namespace {

// Indexes continue after the window's largest; a restored index near the top starts over at 1
// instead of overflowing.
qint64 nextOutputIndex(const QList<ImageJob> &jobs, qint64 needed)
{
    qint64 largest = 0;
    for (const ImageJob &job : jobs)
        largest = std::max(largest, job.outputIndex);
    // largest starts at 0, so an empty window begins at 1; with largest 7 and needed 4 the result
    // is 8. Nothing is persisted, so the result depends only on the jobs still listed.
    return largest >= std::numeric_limits<qint64>::max() - std::max<qint64>(needed, 1) ? 1 : largest + 1;
}

ImageOutputFormat formatFrom(const QString &raw)
{
    // Any value other than exactly png falls back to JPEG.
    return raw == QLatin1String("png") ? ImageOutputFormat::png : ImageOutputFormat::jpeg;
}

} // namespace

qint64 BatchViewModel::outputsPerSource() const
{
    // The commerce suite returns 6 per source whatever the per-image setting; otherwise
    // customer-safe mode caps the count at safePerImageLimit.
    if (usesCommerceSuite())
        return 6;
    return customerSafeMode() ? std::min(m_perImage, safePerImageLimit) : m_perImage;
}

QList<QString> BatchViewModel::sourcesToStart() const
{
    // Sources that already have jobs are skipped, so a repeated start queues only images added
    // since.
    QSet<QString> queued;
    for (const ImageJob &job : m_jobs)
        queued.insert(job.sourcePath);
    QList<QString> sources;
    for (const QUrl &image : m_images) {
        if (!queued.contains(image.toLocalFile()))
            sources.append(image.toLocalFile());
    }
    // If every listed image already has jobs, all of them are queued again, so a press after a
    // finished round makes a fresh round.
    if (sources.isEmpty()) {
        for (const QUrl &image : m_images)
            sources.append(image.toLocalFile());
    }
    return sources;
}

QList<ImageJob> BatchViewModel::makeJobs(const QList<QString> &sources, qint64 perSource, bool suite, qint64 base,
                                         const QUuid &batch, const QString &prompt) const
{
    // Date folder, settings and format are captured once, so every job from one call shares them.
    const QString dateFolder = currentDateFolder();
    const GenerationSettingsSnapshot settings = captureGenerationSettings();
    const ImageOutputFormat format = formatFrom(formatRawValue());
    // Each source gets a contiguous block of width step: with base 20, perSource 3 and two
    // sources, the first gets 20 to 22 and the second 23 to 25.
    const qint64 step = suite ? qint64(allCases<SuiteShot>().size()) : perSource;
    QList<ImageJob> jobs;
    const auto add = [&](const QString &source, qint64 index, std::optional<SuiteShot> shot) {
        ImageJob job;
        job.sourcePath = source;
        job.outputIndex = index;
        // Only suite jobs carry a shot and the commerce platform; plain jobs leave both unset.
        if (shot) {
            job.suiteShot = shot;
            job.platform = m_commercePlatform;
        }
        job.promptSnapshot = prompt;
        job.batchID = batch;
        job.outputDateFolder = dateFolder;
        job.outputFormat = format;
        job.generationSettings = settings;
        jobs.append(job);
    };
    for (qsizetype k = 0; k < sources.size(); ++k) {
        const qint64 first = base + step * k;
        if (suite) {
            for (qsizetype shot = 0; shot < allCases<SuiteShot>().size(); ++shot)
                add(sources[k], first + shot, allCases<SuiteShot>()[shot]);
        } else {
            for (qint64 i = 0; i < perSource; ++i)
                add(sources[k], first + i, std::nullopt);
        }
    }
    return jobs;
}

void BatchViewModel::start()
{
    startRun(true);
}

void BatchViewModel::startRun(bool makeNewJobs)
{
    // Captured before anything changes, so later steps know whether this press joins a live run or
    // begins a new one.
    const bool wasRunning = m_isRunning;
    enforceSafeSettings();
    if (!hasUsableInput()) {
        setAlert(std::nullopt, missingInputMessage());
        return;
    }
    // Sign-in comes before the consent question and the folder panel: a signed-out user would
    // otherwise answer both only to be sent to the account sheet.
    if (!m_services.session.isSignedIn()) {
        setRequiresSignIn(true);
        return;
    }
    if (!AIDataConsentStore(m_preferences).hasCurrentConsent()) {
        setShowAIDataDisclosure(true);
        return;
    }
    if (!hasConfirmedOutputLocation()) {
        // Defers the start until the output location is confirmed, then re-enters with the same
        // makeNewJobs so every earlier gate is checked again.
        afterOutputConfirmed(this, [makeNewJobs](BatchViewModel &engine) { engine.startRun(makeNewJobs); });
        return;
    }
    const bool promptOnlyState = promptOnly();
    // Prompt-only runs take the output location as their folder; with no folder at all nothing
    // starts.
    if (promptOnlyState && m_folder.isEmpty())
        setFolder(m_outputLocation);
    if (m_folder.isEmpty())
        return;

    QList<QString> sources;
    const qint64 perSource = outputsPerSource();
    qint64 outputs = 0;
    // With makeNewJobs false, as retries pass, outputs stays 0 and only jobs already waiting are
    // run.
    if (makeNewJobs) {
        if (promptOnlyState) {
            // A prompt-only start makes one group of perSource jobs with no source image.
            outputs = perSource;
        } else {
            sources = sourcesToStart();
            outputs = sources.size() * perSource;
        }
    }
    const QString trimmedPrompt = m_prompt.trimmed();
    // Face swap without reference images keeps the batch anchor only across starts with the same
    // trimmed prompt.
    if (m_workflow == LumerantWorkflow::faceSwap && m_referenceImages.isEmpty() && trimmedPrompt != m_lastStartedPrompt)
        m_batchAnchorPath.reset();

    QSet<QUuid> madeNow;
    // Nothing new to make: the preview moves to the batch of the last waiting job in the list.
    if (outputs < 1) {
        for (auto it = m_jobs.crbegin(); it != m_jobs.crend(); ++it) {
            if (it->status == JobStatus::waiting) {
                if (it->batchID)
                    setCurrentPreviewBatchID(it->batchID);
                break;
            }
        }
    } else {
        // Product-model batches always start without an anchor.
        if (m_workflow == LumerantWorkflow::productModel)
            m_batchAnchorPath.reset();
        // Free mode skips the persisted variant sequence and numbers after the window's jobs
        // instead.
        const qint64 base = m_workflow == LumerantWorkflow::productModel && !m_isFreeMode
            ? allocateProductModelVariantBase(outputs)
            : nextOutputIndex(m_jobs, outputs);
        // Jobs added to a live run join the batch on show; otherwise a new batch id is made.
        const QUuid batch = wasRunning && m_currentPreviewBatchID ? *m_currentPreviewBatchID : QUuid::createUuid();
        const QList<QString> jobSources = promptOnlyState ? QList<QString>{ImageJob::promptOnlySourcePath} : sources;
        const QList<ImageJob> made = makeJobs(jobSources, perSource, usesCommerceSuite(), base, batch, trimmedPrompt);
        for (const ImageJob &job : made)
            madeNow.insert(job.id);
        setCurrentPreviewBatchID(batch);
        if (!promptOnlyState && !made.isEmpty())
            setSelectedSourcePath(made.first().sourcePath);
        // setJobs receives the full list, with the new jobs appended after the existing ones.
        setJobs(m_jobs + made);
    }
    // No waiting job means nothing to send, so no run begins and no session opens.
    if (waiting() == 0)
        return;
    // A new start tries the held answers' folders again; one still missing holds its job again.
    if (!wasRunning) {
        m_heldForFolder.clear();
        gatherWaitingJobs();
    }
    m_lastStartedPrompt = m_prompt.trimmed();
    m_stopping = false;
    setIsPaused(false);
    // A run id is only created when none exists, so jobs joining a live run keep its id and its
    // concurrency session.
    if (!m_activeRunID) {
        m_activeRunID = QUuid::createUuid();
        setIsRunning(true);
        m_services.concurrency.beginSession(*m_activeRunID);
    }
    const QUuid runID = *m_activeRunID;
    // With madeNow empty, as on a retry, every waiting job without a subject is considered.
    const QList<PromptGroup> groups = subjectGroups(madeNow, trimmedPrompt);

    // The file work of reserving output names runs off the GUI thread, so a click never waits for
    // the disk.
    if (wasRunning) {
        // The joining jobs are held back until their names are reserved and their subject is
        // known, so no worker sends them without.
        const quint64 ticket = ++m_lastTicket;
        for (const QUuid &id : std::as_const(madeNow))
            m_claims.insert(id, Claim{ticket, {}, false});
        joinRun(this, groups, madeNow, runID, ticket);
        // saveCurrent records the enlarged job list while the joining jobs are still held.
        saveCurrent();
        return;
    }
    // A fresh preparation token lets haltRun cancel the reservation and snapshot work;
    // launchWorkers clears it once workers start.
    m_preparationCancel = CancelToken::create();
    reserveAndPrepareRun(this, runID, groups, m_preparationCancel);
}

// A new run sends every waiting job, also those an earlier press made (a stopped run's): they join
// the batch on show, so that what the run shows, counts and records is what it sends and is charged.
void BatchViewModel::gatherWaitingJobs()
{
    // Without a batch on show there is nothing to join, so jobs keep their own batch ids.
    if (!m_currentPreviewBatchID)
        return;
    // Works on a copy and calls setJobs only if some job actually moved.
    QList<ImageJob> jobs = m_jobs;
    bool joined = false;
    for (ImageJob &job : jobs) {
        if (job.status == JobStatus::waiting && job.batchID != m_currentPreviewBatchID) {
            job.batchID = m_currentPreviewBatchID;
            joined = true;
        }
    }
    if (joined)
        setJobs(std::move(jobs));
}

QList<BatchViewModel::PromptGroup> BatchViewModel::subjectGroups(const QSet<QUuid> &madeNow, const QString &trimmedPrompt) const
{
    QList<PromptGroup> groups;
    for (const ImageJob &job : m_jobs) {
        // Skips jobs that are not waiting, already have a subject, or, when madeNow is given, were
        // not made by this press.
        if (job.status != JobStatus::waiting || job.subjectIdentity || (!madeNow.isEmpty() && !madeNow.contains(job.id)))
            continue;
        const GenerationSettingsSnapshot settings = this->settings(job);
        // Only prompt-only anime jobs need a subject resolved.
        if (settings.workflow != LumerantWorkflow::promptOnly || settings.mode != GenerationMode::anime)
            continue;
        // Jobs are grouped by their own prompt snapshot, falling back to the current trimmed
        // prompt, so each distinct prompt is resolved once; groups keep the order in which their
        // first job appears.
        const QString key = job.promptSnapshot.value_or(trimmedPrompt);
        const auto group = std::find_if(groups.begin(), groups.end(), [&key](const PromptGroup &g) { return g.prompt == key; });
        if (group == groups.end())
            groups.append({key, {job.id}});
        else
            group->jobIDs.append(job.id);
    }
    return groups;
}

void BatchViewModel::applySubject(const PromptGroup &group, const PromptSubjectIdentity &identity)
{
    // Sets the identity on every job named in the group; ids no longer in the list are simply not
    // matched.
    QList<ImageJob> jobs = m_jobs;
    for (ImageJob &job : jobs) {
        if (group.jobIDs.contains(job.id))
            job.subjectIdentity = identity;
    }
    setJobs(std::move(jobs));
}

void BatchViewModel::regenerateSources(const QSet<QString> &paths, std::optional<qint64> countOverride)
{
    // Only starts from idle, outside free mode, with paths and a source folder; otherwise the
    // request is dropped without an alert.
    if (m_isRunning || m_isFreeMode || paths.isEmpty() || m_folder.isEmpty())
        return;
    enforceSafeSettings();
    if (!hasUsableInput()) {
        setAlert(std::nullopt, missingInputMessage());
        return;
    }
    const QString trimmedPrompt = m_prompt.trimmed();
    if (m_workflow == LumerantWorkflow::faceSwap && m_referenceImages.isEmpty() && trimmedPrompt != m_lastStartedPrompt)
        m_batchAnchorPath.reset();
    if (!AIDataConsentStore(m_preferences).hasCurrentConsent()) {
        // The request is kept in m_pendingRegeneration while the disclosure is shown, and cleared
        // below once consent is present.
        m_pendingRegeneration = PendingRegeneration{paths, countOverride};
        setShowAIDataDisclosure(true);
        return;
    }
    m_pendingRegeneration.reset();
    if (!hasConfirmedOutputLocation()) {
        afterOutputConfirmed(this, [paths, countOverride](BatchViewModel &engine) { engine.regenerateSources(paths, countOverride); });
        return;
    }
    if (!m_services.session.isSignedIn()) {
        setRequiresSignIn(true);
        return;
    }
    // The count is clamped to between 1 and the current mode's limit, so an override above
    // safePerImageLimit is cut down in customer-safe mode.
    const qint64 count = std::clamp<qint64>(countOverride.value_or(m_perImage), 1,
                                            customerSafeMode() ? safePerImageLimit : advancedPerImageLimit);
    const bool suite = usesCommerceSuite();
    // Suite regeneration reserves six indexes per source.
    const qint64 step = suite ? 6 : count;
    // Paths are sorted so the index blocks follow path order rather than set order.
    QList<QString> sorted(paths.begin(), paths.end());
    std::sort(sorted.begin(), sorted.end());
    // Free mode has already returned, so product-model regeneration always uses the persisted
    // sequence.
    const qint64 base = m_workflow == LumerantWorkflow::productModel ? allocateProductModelVariantBase(step * sorted.size())
                                                                     : nextOutputIndex(m_jobs, step * sorted.size());
    const QUuid batch = QUuid::createUuid();
    setCurrentPreviewBatchID(batch);
    setJobs(m_jobs + makeJobs(sorted, count, suite, base, batch, trimmedPrompt));
    gatherWaitingJobs();
    // Output names are reserved synchronously here; on failure an alert shows, no run id exists
    // yet, and the new jobs stay listed as waiting.
    const Result<void, AppError> reserved = reserveWaitingOutputs();
    if (!reserved) {
        setAlert(std::nullopt, reserved.error().errorDescription());
        return;
    }
    m_lastStartedPrompt = trimmedPrompt;
    m_stopping = false;
    setIsPaused(false);
    m_activeRunID = QUuid::createUuid();
    setIsRunning(true);
    m_services.concurrency.beginSession(*m_activeRunID);
    // prepareRun awaits this write and, with resolveSubjects false, launches workers without
    // resolving subjects.
    const PersistenceWrite write = saveSnapshotTask(m_folder);
    m_preparationCancel = CancelToken::create();
    prepareRun(this, write, m_lastSnapshotRevision, *m_activeRunID, {}, false, m_preparationCancel);
}

void BatchViewModel::runVariationAcceptance()
{
    if (m_workflow != LumerantWorkflow::productModel || m_isFreeMode)
        return;
    if (usesCommerceSuite()) {
        presentLocalizedAlert(QStringLiteral("variationAcceptanceUnavailableForSuite"));
        return;
    }
    // The selected source must still be among the listed images; a stale or missing selection
    // shows an alert.
    const bool listed = m_selectedSourcePath && std::any_of(m_images.begin(), m_images.end(), [this](const QUrl &image) {
                            return image.toLocalFile() == *m_selectedSourcePath;
                        });
    if (!listed) {
        presentLocalizedAlert(QStringLiteral("variationAcceptanceSelectSource"));
        return;
    }
    // Regenerates exactly three variants of the selected source.
    regenerateSources({*m_selectedSourcePath}, 3);
}

// --- Preparation and subjects --------------------------------------------------------------------

QCoro::Task<PersistenceWriteResult> BatchViewModel::settledSnapshotWrite(QPointer<BatchViewModel> self, PersistenceWrite write,
                                                                         quint64 revision)
{
    // A later snapshot of the same engine (a second start, a job's progress) supersedes this one:
    // what counts is whether the newest snapshot reached the disk.
    PersistenceWriteResult result = co_await write;
    // Each time the awaited write was superseded and a newer revision exists, the latest write is
    // awaited instead; the loop stops when the engine is gone, the result is not superseded, or no
    // newer revision was made.
    while (self && result.kind() == PersistenceWriteResult::Kind::superseded && self->m_lastSnapshotRevision > revision) {
        revision = self->m_lastSnapshotRevision;
        write = *self->m_lastSnapshotWrite;
        result = co_await write;
    }
    co_return result;
}

QCoro::Task<> BatchViewModel::prepareRun(QPointer<BatchViewModel> self, PersistenceWrite write, quint64 revision, QUuid runID,
                                         QList<PromptGroup> groups, bool resolveSubjects, CancelToken cancel)
{
    const PersistenceWriteResult result = co_await settledSnapshotWrite(self, write, revision);
    if (!self)
        co_return;
    // Any result other than written, a cancelled preparation, or a run that is no longer active
    // ends the session without launching workers.
    if (result.kind() != PersistenceWriteResult::Kind::written || cancel.isCancelled() || !self->generationRunIsActive(runID)) {
        self->endGenerationSession(runID);
        co_return;
    }
    // Subjects are resolved only when asked and there is at least one group; otherwise workers
    // start right away.
    if (resolveSubjects && !groups.isEmpty()) {
        co_await resolveSubjectsAndLaunch(self, groups, runID, cancel);
        co_return;
    }
    self->launchWorkers(runID);
}

QCoro::Task<> BatchViewModel::reserveAndPrepareRun(QPointer<BatchViewModel> self, QUuid runID, QList<PromptGroup> groups,
                                                   CancelToken cancel)
{
    // The engine, token and run are checked again after the background reservation, since a stop
    // or quit may have happened meanwhile.
    const Result<void, AppError> reserved = co_await reserveInBackground(self);
    if (!self || cancel.isCancelled() || !self->generationRunIsActive(runID))
        co_return;
    // A reservation failure ends the session and shows its error.
    if (!reserved) {
        self->endGenerationSession(runID);
        self->setAlert(std::nullopt, reserved.error().errorDescription());
        co_return;
    }
    // The snapshot is requested only after names are reserved, and its current revision is passed
    // so superseding writes are followed.
    const PersistenceWrite write = self->saveSnapshotTask(self->m_folder);
    co_await prepareRun(self, write, self->m_lastSnapshotRevision, runID, groups, true, cancel);
}

QCoro::Task<> BatchViewModel::joinRun(QPointer<BatchViewModel> self, QList<PromptGroup> groups, QSet<QUuid> joining,
                                      QUuid runID, quint64 ticket)
{
    const Result<void, AppError> reserved = co_await reserveInBackground(self);
    if (!self)
        co_return;
    // On failure the groups are cleared, so every joining job's claim is released below and the
    // jobs stay waiting.
    if (!reserved) {
        self->setAlert(std::nullopt, reserved.error().errorDescription());
        groups.clear();
    }
    // Jobs with no subject to wait for go now; resolving the subjects lets the others go.
    for (const PromptGroup &group : std::as_const(groups)) {
        for (const QUuid &id : group.jobIDs)
            joining.remove(id);
    }
    // Releasing a claim lets nextJob hand the job to the run's workers, and endClaim also calls
    // resumeRun.
    for (const QUuid &id : std::as_const(joining))
        self->endClaim(id, ticket);
    if (!reserved)
        co_return;
    co_await resolveJoiningSubjects(self, groups, runID, ticket);
}

QCoro::Task<> BatchViewModel::resolveSubjectsAndLaunch(QPointer<BatchViewModel> self, QList<PromptGroup> groups, QUuid runID,
                                                       CancelToken cancel)
{
    // A cancel ends the session quietly, a failure ends it with an alert, and neither launches
    // workers.
    std::optional<AppError> failure;
    bool cancelled = false;
    for (const PromptGroup &group : groups) {
        if (!self || !self->generationRunIsActive(runID)) {
            cancelled = true;
            break;
        }
        // Without a resolver the loop stops and the run launches with the subjects applied so far.
        if (!self->m_services.subjectResolver)
            break;
        const Result<PromptSubjectIdentity, ServiceError> resolved = co_await self->m_services.subjectResolver->resolve(group.prompt, cancel);
        // Everything is checked again after the await; a cancelled service error counts as a
        // cancel, not a failure.
        if (!self || cancel.isCancelled() || !self->generationRunIsActive(runID) || (!resolved && resolved.error().isCancelled())) {
            cancelled = true;
            break;
        }
        if (!resolved) {
            failure = resolved.error().asAppError();
            break;
        }
        self->applySubject(group, resolved.value().validated());
    }
    if (!self)
        co_return;
    // After all subjects are applied, a new snapshot must reach the disk before workers launch; an
    // empty folder or an unwritten snapshot counts as outputUnavailable.
    if (!cancelled && !failure) {
        if (self->m_folder.isEmpty()) {
            failure = AppError::outputUnavailable();
        } else {
            const PersistenceWrite write = self->saveSnapshotTask(self->m_folder);
            const PersistenceWriteResult result = co_await settledSnapshotWrite(self, write, self->m_lastSnapshotRevision);
            if (!self)
                co_return;
            if (result.kind() != PersistenceWriteResult::Kind::written || !self->generationRunIsActive(runID))
                failure = AppError::outputUnavailable();
        }
    }
    if (cancelled) {
        self->endGenerationSession(runID);
        co_return;
    }
    if (failure) {
        // The session is ended and the alert shown only if this run is still the active one.
        if (self->m_activeRunID == runID) {
            self->endGenerationSession(runID);
            self->setAlert(std::nullopt, failure->errorDescription());
        }
        co_return;
    }
    self->launchWorkers(runID);
}

QCoro::Task<> BatchViewModel::resolveJoiningSubjects(QPointer<BatchViewModel> self, QList<PromptGroup> groups, QUuid runID,
                                                     quint64 ticket)
{
    // Every job of every group is collected first, so all of them are released at the end even if
    // the loop stops early.
    QSet<QUuid> held;
    for (const PromptGroup &group : groups) {
        for (const QUuid &id : group.jobIDs)
            held.insert(id);
    }
    for (const PromptGroup &group : groups) {
        if (!self || !self->m_services.subjectResolver)
            break;
        // No preparation token is passed, so haltRun's cancel of preparation does not reach this
        // resolution.
        const Result<PromptSubjectIdentity, ServiceError> resolved = co_await self->m_services.subjectResolver->resolve(group.prompt, {});
        // A failed resolution alerts unless it was a cancel and stops the loop; later groups stay
        // without a subject.
        if (!self || resolved.ok() == false) {
            if (self && !resolved.error().isCancelled())
                self->setAlert(std::nullopt, resolved.error().localizedDescription());
            break;
        }
        if (!self->generationRunIsActive(runID))
            break;
        self->applySubject(group, resolved.value().validated());
    }
    if (!self)
        co_return;
    // Released whatever happened: resolved jobs go with their subject, the rest as the run allows.
    for (const QUuid &id : held)
        self->endClaim(id, ticket);
    if (!self->generationRunIsActive(runID))
        co_return;
    self->saveCurrent();
    // While the run is still being prepared, its own launch follows.
    if (self->m_workersByRun.value(runID) == 0 && !self->m_preparationCancel.canBeCancelled())
        self->launchWorkers(runID);
}

// --- Workers ---------------------------------------------------------------------------------------

int BatchViewModel::poolSize() const
{
    // The concurrency setting is kept between 1 and 3 workers.
    return std::clamp(m_services.concurrency.value(), 1, 3);
}

void BatchViewModel::cancelWorkers()
{
    for (const CancelToken &token : std::as_const(m_workers))
        token.cancel();
    m_workers.clear();
}

void BatchViewModel::launchWorkers(const QUuid &runID)
{
    if (!generationRunIsActive(runID))
        return;
    // Clearing the preparation token marks preparation over, which resumeRun and
    // resolveJoiningSubjects read through canBeCancelled.
    m_preparationCancel = CancelToken();
    // Existing workers are cancelled first, so a relaunch never stacks a second pool.
    cancelWorkers();
    // An anchor whose file no longer exists is dropped.
    if (m_batchAnchorPath && !QFileInfo::exists(*m_batchAnchorPath))
        m_batchAnchorPath.reset();
    // A full pool runs for prompt-only, free mode, a run with an anchor, or a non-product-model
    // run with reference images; otherwise one worker runs, as for a product-model run with no
    // anchor yet.
    const bool fullPool = promptOnly() || m_isFreeMode || m_batchAnchorPath
        || (m_workflow != LumerantWorkflow::productModel && !m_referenceImages.isEmpty());
    addWorkers(runID, fullPool ? poolSize() : 1);
}

void BatchViewModel::addWorkers(const QUuid &runID, int count)
{
    for (int i = 0; i < count; ++i) {
        const CancelToken token = CancelToken::create();
        m_workers.append(token);
        // Each worker coroutine is started and left running; its token in m_workers is how
        // cancelWorkers stops it.
        worker(this, runID, token);
    }
}

std::optional<ImageJob> BatchViewModel::nextJob(const QUuid &runID)
{
    // A paused or inactive run hands out nothing.
    if (!generationRunIsActive(runID) || m_isPaused)
        return std::nullopt;
    for (const ImageJob &job : m_jobs) {
        // Skips jobs already claimed, whether by another worker or a join, and those held for a
        // missing folder; the first other waiting job in list order is claimed before it is
        // returned, so two workers never take the same job.
        if (job.status == JobStatus::waiting && !m_claims.contains(job.id) && !m_heldForFolder.contains(job.id)) {
            claimJob(job.id, runID, CancelToken::create());
            return job;
        }
    }
    return std::nullopt;
}

QCoro::Task<> BatchViewModel::worker(QPointer<BatchViewModel> self, QUuid runID, CancelToken cancel)
{
    if (!self)
        co_return;
    // m_workersByRun counts live workers per run; resumeRun and resolveJoiningSubjects read it to
    // see whether a run has any.
    ++self->m_workersByRun[runID];
    while (self && !cancel.isCancelled() && self->generationRunIsActive(runID)) {
        if (self->m_isPaused) {
            const bool slept = co_await self->m_clock.sleep(pausePoll, cancel);
            Q_UNUSED(slept);
            continue;
        }
        const std::optional<ImageJob> next = self->nextJob(runID);
        // With no job to take this worker ends rather than waiting; resumeRun later adds one when
        // a held job comes free.
        if (!next)
            break;
        // The ticket is read from the claim nextJob has just made.
        co_await execute(self, *next, runID, self->m_claims.value(next->id).ticket);
    }
    if (!self)
        co_return;
    // The last worker removes the run's entry, so value() then gives 0 for it.
    if (--self->m_workersByRun[runID] <= 0)
        self->m_workersByRun.remove(runID);
    // Every leaving worker checks whether the run is done.
    co_await finishIfNeeded(self, runID);
}

bool BatchViewModel::hasJobsToSend() const
{
    // Jobs held for a missing folder do not keep the run from finishing.
    return std::any_of(m_jobs.cbegin(), m_jobs.cend(), [this](const ImageJob &job) {
        return job.status == JobStatus::waiting && !m_heldForFolder.contains(job.id);
    });
}

int BatchViewModel::activeWorkers() const
{
    int count = 0;
    for (const int workers : m_workersByRun)
        count += workers;
    return count;
}

// --- Claims ----------------------------------------------------------------------------------------

quint64 BatchViewModel::claimJob(const QUuid &jobID, const QUuid &runID, CancelToken unsent)
{
    // Each claim gets a new ticket, so a stale completion holding an older ticket for the same job
    // fails ownsClaim.
    const quint64 ticket = ++m_lastTicket;
    Claim claim{ticket, std::move(unsent), false, runID};
    // check is a token apart from unsent; cancelChecks cancels it for every claim when quitting.
    claim.check = CancelToken::create();
    m_claims.insert(jobID, std::move(claim));
    return ticket;
}

bool BatchViewModel::ownsClaim(const QUuid &jobID, quint64 ticket) const
{
    const auto claim = m_claims.constFind(jobID);
    return claim != m_claims.cend() && claim->ticket == ticket;
}

void BatchViewModel::markSent(const QUuid &jobID)
{
    // operator[] inserts a default claim if none exists for the job.
    Claim &claim = m_claims[jobID];
    claim.sent = true;
    // onTheWire holds a handle from answersInFlight while the answer is out; markUnsent resets it.
    claim.onTheWire = m_services.answersInFlight.hold();
}

void BatchViewModel::markUnsent(const QUuid &jobID, quint64 ticket)
{
    if (!ownsClaim(jobID, ticket))
        return;
    Claim &claim = m_claims[jobID];
    claim.sent = false;
    claim.onTheWire.reset();
}

bool BatchViewModel::isSent(const QUuid &jobID) const
{
    // A job without a claim reads as not sent through a default-constructed claim.
    return m_claims.value(jobID).sent;
}

void BatchViewModel::endClaim(const QUuid &jobID, quint64 ticket)
{
    if (!ownsClaim(jobID, ticket))
        return;
    // Takes the claim out and checks whether any claim of the same run remains; a stopped run
    // whose last claim just ended refreshes credits once.
    const QUuid runID = m_claims.take(jobID).runID;
    const bool runLeftWork = std::any_of(m_claims.cbegin(), m_claims.cend(), [&runID](const Claim &claim) { return claim.runID == runID; });
    if (!runLeftWork && m_stoppedRunsAwaitingAnswers.remove(runID))
        refreshCreditsIfCharged(runID);
    // Every release may let an idle run pick up the remaining work.
    resumeRun();
}

// A run that was charged and ends in any way other than its record (stopped, signed out, an output
// folder gone) reads the credits once its last answer is in, so the balance shown is the one spent.
void BatchViewModel::refreshCreditsIfCharged(const QUuid &runID)
{
    // remove reports whether the run was charged, so the refresh happens at most once per run; its
    // result is ignored.
    if (m_chargedRuns.remove(runID))
        QCoro::connect(m_accountStatus.refreshAccountStatus(), this, [] {});
}

void BatchViewModel::withdrawUnsent()
{
    for (const Claim &claim : std::as_const(m_claims)) {
        if (!claim.sent)
            claim.unsent.cancel();
    }
}

void BatchViewModel::cancelChecks()
{
    for (const Claim &claim : std::as_const(m_claims))
        claim.check.cancel();
}

void BatchViewModel::returnToWaiting(const QUuid &jobID)
{
    const std::optional<ImageJob> stored = job(jobID);
    // Only a generating job goes back; its error is kept and attempts left unchanged.
    if (stored && stored->status == JobStatus::generating)
        setJobStatus(jobID, JobStatus::waiting, stored->error, std::nullopt);
}

// A job an earlier run's task held came free (its answer committed, or a failure that left it
// waiting): a run whose workers have all left takes it now, or ends when nothing is left to do.
void BatchViewModel::resumeRun()
{
    // No run, an inactive run, one still in preparation or one that still has workers is left
    // alone; an idle run gets one worker, which takes the freed job or ends the run through
    // finishIfNeeded.
    if (!m_activeRunID || !generationRunIsActive(*m_activeRunID) || m_preparationCancel.canBeCancelled()
        || m_workersByRun.value(*m_activeRunID) > 0)
        return;
    addWorkers(*m_activeRunID, 1);
}

// --- Run end ---------------------------------------------------------------------------------------

QCoro::Task<> BatchViewModel::finishIfNeeded(QPointer<BatchViewModel> self, QUuid runID)
{
    // Finishes only when the run is active, nothing is left to send and nothing is running.
    if (!self || !self->generationRunIsActive(runID) || self->hasJobsToSend() || self->running() > 0)
        co_return;
    BatchViewModel &engine = *self;
    QList<ImageJob> batch;
    // The record covers only the jobs of the batch on show.
    if (engine.m_currentPreviewBatchID) {
        for (const ImageJob &job : engine.m_jobs) {
            if (job.batchID == engine.m_currentPreviewBatchID)
                batch.append(job);
        }
    }
    // With no source folder or no batch jobs there is no record to write; the run still ends and
    // credits refresh if charged.
    if (engine.m_folder.isEmpty() || batch.isEmpty()) {
        engine.endGenerationSession(runID);
        engine.cancelWorkers();
        engine.refreshCreditsIfCharged(runID);
        Q_EMIT engine.runFinished();
        co_return;
    }
    const ImageJob &first = batch.first();
    const GenerationSettingsSnapshot settings = engine.settings(first);
    const bool promptOnlyBatch = isPromptOnlyJob(first, settings);
    // The output folder is AI_GENERATED for prompt-only batches and AI_OUTPUT otherwise, under the
    // resolved output location.
    const bool usable = !engine.m_outputLocation.isEmpty() && OutputLocationSafety::isSafeDirectory(engine.m_outputLocation, false);
    const QString base = usable ? OutputLocationSafety::resolvedPath(engine.m_outputLocation.toLocalFile()) : QString();
    const QUrl outputFolder = QUrl::fromLocalFile(base + (promptOnlyBatch ? QStringLiteral("/AI_GENERATED") : QStringLiteral("/AI_OUTPUT")));
    if (!usable || !OutputLocationSafety::isSafeChildPath(outputFolder, QUrl::fromLocalFile(base))) {
        // The record cannot name a usable folder; the run still ends, so the concurrency setting
        // is free again and the window is not left running without workers.
        engine.endGenerationSession(runID);
        engine.cancelWorkers();
        engine.refreshCreditsIfCharged(runID);
        engine.presentLocalizedAlert(QStringLiteral("outputLocationInvalid"));
        Q_EMIT engine.runFinished();
        co_return;
    }

    HistoryRecord record;
    record.id = QUuid::createUuid();
    record.date = engine.m_clock.wallNow();
    record.sourceFolder = engine.m_folder.toLocalFile();
    record.outputFolder = outputFolder.toLocalFile();
    QSet<QString> sources;
    QStringList outputPaths;
    // Prompt-only jobs add no source, only completed jobs with an output path are listed, and
    // waiting or generating jobs count as neither success nor failure.
    for (const ImageJob &job : batch) {
        if (!job.isPromptOnly())
            sources.insert(job.sourcePath);
        if (job.status == JobStatus::completed && job.outputPath)
            outputPaths.append(*job.outputPath);
        record.successes += job.status == JobStatus::completed ? 1 : 0;
        record.failures += job.status == JobStatus::failed ? 1 : 0;
    }
    // For example, two sources with three outputs each, five completed and one failed, give
    // imageCount 2, requestedCount 6, successes 5 and failures 1.
    record.imageCount = promptOnlyBatch ? 0 : sources.size();
    record.requestedCount = batch.size();
    record.prompt = first.promptSnapshot.value_or(engine.m_prompt);
    record.batchID = engine.m_currentPreviewBatchID;
    record.outputPaths = outputPaths;
    record.mode = settings.mode;
    record.ratio = settings.ratio;
    record.quality = settings.quality;
    record.outputFormat = first.outputFormat.value_or(ImageOutputFormat::jpeg);
    record.workflow = settings.workflow;

    engine.endGenerationSession(runID);
    engine.cancelWorkers();
    // The run's end reads the credits whether or not it was charged.
    engine.m_chargedRuns.remove(runID);
    // batch is non-empty only when a preview batch id exists, so record.batchID is set here.
    co_await finishRun(self, record, *record.batchID, outputFolder);
}

QCoro::Task<> BatchViewModel::finishRun(QPointer<BatchViewModel> self, HistoryRecord record, QUuid batchID, QUrl outputFolder)
{
    // Credits are read before the record is added.
    co_await self->m_accountStatus.refreshAccountStatus();
    if (!self)
        co_return;
    const bool added = co_await self->m_library.addHistory(record);
    if (!self)
        co_return;
    // A failed history write shows the library's message or the localized fallback and ends
    // without clearing the snapshot, opening the folder or notifying.
    if (!added) {
        const std::optional<QString> message = self->m_library.persistenceError();
        self->setAlert(std::nullopt, message.value_or(Localizer::textFor(self->m_services.preferences, QStringLiteral("storageWriteFailed"))));
        Q_EMIT self->runFinished();
        co_return;
    }
    // The active snapshot is cleared only if no new run has begun and the batch on show is still
    // this one, so a run started meanwhile keeps its snapshot.
    if (!self->m_activeRunID && self->m_currentPreviewBatchID == batchID) {
        const PersistenceWrite clear = self->enqueueClear(Persistence::activeSnapshotName(self->m_workflow));
        const PersistenceWriteResult cleared = co_await clear;
        if (!self)
            co_return;
        if (!cleared.isSuccess())
            self->setAlert(std::nullopt, cleared.failureMessage());
    }
    if (self->openOutputOnFinish()) {
        // The folder is created first so it exists even when no output was written.
        QDir().mkpath(outputFolder.toLocalFile());
        QCoro::connect(self->m_services.desktop.openFolder(outputFolder), self.data(), [](bool) {});
    }
    co_await self->m_services.notifications.deliverCompletionIfEnabled(record.successes, record.failures);
    if (self)
        Q_EMIT self->runFinished();
}

// --- Stop and retry --------------------------------------------------------------------------------

void BatchViewModel::stop()
{
    haltRun(m_activeRunID);
}

std::optional<PersistenceWrite> BatchViewModel::stopForQuit()
{
    // The quit waits for the answers on the wire, not for their scores: each is committed without.
    cancelChecks();
    // Checks are cancelled even when idle; haltRun's write is returned so the quit can await it.
    if (!m_isRunning)
        return std::nullopt;
    return haltRun(m_activeRunID);
}

std::optional<PersistenceWrite> BatchViewModel::haltRun(const std::optional<QUuid> &runID)
{
    // Cancelling and replacing the preparation token stops pending reservation, subject and
    // snapshot work and marks preparation over.
    m_stopping = true;
    m_preparationCancel.cancel();
    m_preparationCancel = CancelToken();
    cancelWorkers();
    // What has not left stays home; what is on the wire keeps its claim and its status until its
    // answer is committed, or its failure settles the job as it would in a run, without a resend.
    withdrawUnsent();
    // A stopped run with answers still coming is remembered, so endClaim refreshes credits after
    // the last one; otherwise credits refresh now.
    if (runID) {
        const bool answersComing = std::any_of(m_claims.cbegin(), m_claims.cend(), [&runID](const Claim &claim) {
            return claim.sent && claim.runID == *runID;
        });
        if (answersComing)
            m_stoppedRunsAwaitingAnswers.insert(*runID);
        else
            refreshCreditsIfCharged(*runID);
    }
    QList<ImageJob> jobs = m_jobs;
    for (ImageJob &job : jobs) {
        // Jobs marked generating but not yet sent return to waiting; sent ones keep their status.
        if (job.status == JobStatus::generating && !isSent(job.id))
            job.status = JobStatus::waiting;
    }
    setJobs(std::move(jobs));
    endGenerationSession(runID);
    // Returns the snapshot write so a caller can wait for it.
    return saveCurrent();
}

void BatchViewModel::retryFailed()
{
    QList<ImageJob> jobs = m_jobs;
    for (ImageJob &job : jobs) {
        // With a batch on show only its failed jobs are reset; with none, every failed job is.
        if (job.status != JobStatus::failed || (m_currentPreviewBatchID && job.batchID != m_currentPreviewBatchID))
            continue;
        // Removing the id from m_presentedFailureJobIDs lets a later failure of the job be
        // presented again.
        m_presentedFailureJobIDs.remove(job.id);
        job.status = JobStatus::waiting;
        job.error.reset();
        job.attempts = 0;
    }
    setJobs(std::move(jobs));
    // When idle, startRun(false) runs the reset jobs without making new ones.
    if (!m_isRunning)
        startRun(false);
}

void BatchViewModel::retry(const QSet<QUuid> &jobIDs)
{
    // Ignored while a run is live.
    if (m_isRunning)
        return;
    QList<ImageJob> jobs = m_jobs;
    bool reset = false;
    for (ImageJob &job : jobs) {
        if (job.status != JobStatus::failed || !jobIDs.contains(job.id))
            continue;
        m_presentedFailureJobIDs.remove(job.id);
        job.status = JobStatus::waiting;
        job.error.reset();
        job.attempts = 0;
        // The preview follows the batch of the last reset job in list order.
        setCurrentPreviewBatchID(job.batchID);
        reset = true;
    }
    // Nothing matched, so the jobs and the run are left untouched.
    if (!reset)
        return;
    setJobs(std::move(jobs));
    startRun(false);
}

} // namespace lumerant
