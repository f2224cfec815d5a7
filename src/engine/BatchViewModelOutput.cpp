/*
 * Names, reserves and commits the output files of a batch's jobs. Every name is built from the job
 * and its settings snapshot: a folder under the output location, then a prefix and extension that
 * the coordinator numbers when it claims a free name. A ReservationPlan copies everything reserve
 * needs (location, today's folder, stale cutoff, own claims, per-job settings), so reserve can run
 * in the background. applyReservations then merges the result into m_jobs on the owning thread,
 * releasing names it no longer wants. Staged answers and raw bytes reach their final name through
 * publish, which claims and retries until a commit lands.
 */
#include "engine/BatchViewModel.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QLocale>

#include "base/Background.h"
#include "library/OutputLocationSafety.h"

namespace lumerant {

namespace {

// Bounds publish's loop: each destinationTaken result costs one attempt, and after 10,000 of them
// publish gives up with outputUnavailable.
constexpr int maximumCommitAttempts = 10'000;
// One day in seconds; the plan's staleCutoff is the wall clock minus this, and it is handed to
// cleanupStaleArtifacts.
constexpr qint64 staleArtifactSeconds = 86'400;

QString stemOf(const ImageJob &job)
{
    return QFileInfo(job.sourcePath).completeBaseName();
}

QString platformName(const ImageJob &job)
{
    return rawValue(job.platform.value_or(CommercePlatform::general)).toUpper();
}

QString shotName(const ImageJob &job)
{
    return job.suiteShot ? rawValue(*job.suiteShot).toUpper() : QStringLiteral("AI");
}

// Prompt-only jobs get a fixed prefix chosen by mode. Others join stem, upper-cased platform and
// shot: source "shoe.jpg" with no suite shot gives "shoe_<PLATFORM>_AI_", and a job with no
// platform uses general.
QString namePrefix(const ImageJob &job, const GenerationSettingsSnapshot &settings)
{
    if (BatchViewModel::isPromptOnlyJob(job, settings))
        return settings.mode == GenerationMode::anime ? QStringLiteral("AI_GEN_ANIME_") : QStringLiteral("AI_GEN_FREE_");
    return stemOf(job) + u'_' + platformName(job) + u'_' + shotName(job) + u'_';
}

// Yields the resolved form of the folder only when isSafeDirectory accepts it with the given
// writable flag, so callers compare and build on resolved paths.
std::optional<QUrl> usableDirectory(const QUrl &url, bool writable)
{
    if (!OutputLocationSafety::isSafeDirectory(url, writable))
        return std::nullopt;
    return QUrl::fromLocalFile(OutputLocationSafety::resolvedPath(url.toLocalFile()));
}

// Carries an AppError with an error number of zero; publishBytes instead fills the number from
// errno and leaves the AppError empty.
OutputCommitError appFailure(const AppError &error)
{
    return OutputCommitError{error, 0};
}

} // namespace

// The C locale keeps the six yyMMdd digits unlocalized, so the folder name does not depend on the
// user's language.
QString BatchViewModel::currentDateFolder() const
{
    return QLocale::c().toString(m_clock.wallNow().toLocalTime().date(), QStringLiteral("yyMMdd"));
}

// Non-prompt jobs go to base/AI_OUTPUT/<PLATFORM>/<stem>. Prompt-only jobs go to
// base/AI_GENERATED/<day>, where the job's own outputDateFolder wins over today so a restored job
// stays in its original day.
QUrl BatchViewModel::outputRoot(const ImageJob &job, const GenerationSettingsSnapshot &settings, const QUrl &base,
                                const QString &todayFolder)
{
    const QString basePath = base.toLocalFile();
    if (!isPromptOnlyJob(job, settings))
        return QUrl::fromLocalFile(basePath + QStringLiteral("/AI_OUTPUT/") + platformName(job) + u'/' + stemOf(job));
    return QUrl::fromLocalFile(basePath + QStringLiteral("/AI_GENERATED/") + job.outputDateFolder.value_or(todayFolder));
}

// Bundles base, root, prefix and extension so answerPlan can ask whether a name a job already
// holds still fits this folder's naming.
AnswerName BatchViewModel::answerName(const ImageJob &job, const GenerationSettingsSnapshot &settings, const QString &base,
                                      const QString &todayFolder)
{
    const QUrl root = outputRoot(job, settings, QUrl::fromLocalFile(base), todayFolder);
    return AnswerName{base, root.toLocalFile(), namePrefix(job, settings), job.fileExtension()};
}

// Uses the job's current settings and today's folder; the plan-based paths use the copies taken
// when the plan was made.
QUrl BatchViewModel::outputRoot(const ImageJob &job, const QUrl &base) const
{
    return outputRoot(job, settings(job), base, currentDateFolder());
}

namespace {

// A stem or date folder from a restored job is outside input: it must not lead out of the output
// folder, whether by ".." or through a link.
Result<QUrl, AppError> safeRoot(const QUrl &root, const QUrl &base)
{
    if (!OutputLocationSafety::isSafeChildPath(root, base))
        return AppError::unsafeOutputLocation();
    // Checked before mkpath so no folder is created outside base, and again after, because
    // components that now exist may resolve through links differently than before.
    if (!QDir().mkpath(root.toLocalFile()))
        return AppError::outputUnavailable();
    if (!OutputLocationSafety::isSafeChildPath(root, base))
        return AppError::unsafeOutputLocation();
    // The resolved child directory is what callers use as the folder, not the unresolved root.
    const std::optional<QUrl> resolved = OutputLocationSafety::safeChildDirectory(root, base);
    if (!resolved)
        return AppError::unsafeOutputLocation();
    return *resolved;
}

} // namespace

Result<QUrl, AppError> BatchViewModel::safeOutputRoot(const ImageJob &job, const QUrl &base) const
{
    return safeRoot(outputRoot(job, base), base);
}

// reserve is static and never reads members, so everything it needs is copied here, including each
// job's settings and prefix.
BatchViewModel::ReservationPlan BatchViewModel::reservationPlan(const QList<ImageJob> &jobs) const
{
    ReservationPlan plan{m_outputLocation, currentDateFolder(), m_clock.wallNow().addSecs(-staleArtifactSeconds), m_ownClaims, {}};
    plan.entries.reserve(jobs.size());
    for (const ImageJob &job : jobs) {
        const GenerationSettingsSnapshot snapshot = settings(job);
        plan.entries.append({job, snapshot, namePrefix(job, snapshot), job.fileExtension()});
    }
    return plan;
}

bool BatchViewModel::isInOutputFolder(const ReservationPlan &plan, const QString &path)
{
    // A path read back from a document is outside input: only a name below the output folder is
    // ever kept, claimed or committed to. Names this engine claimed itself were made that way.
    if (plan.ownClaims.contains(path))
        return true;
    // Opened without the writable requirement since this only reads; the last test rejects the
    // output folder itself as a name.
    const std::optional<QUrl> base = usableDirectory(plan.outputLocation, false);
    return base && QDir::isAbsolutePath(path) && OutputLocationSafety::isSafeChildPath(QUrl::fromLocalFile(path), *base)
        && OutputLocationSafety::resolvedPath(path) != base->toLocalFile();
}

bool BatchViewModel::isInOutputFolder(const QString &path) const
{
    return isInOutputFolder(ReservationPlan{m_outputLocation, {}, {}, m_ownClaims, {}}, path);
}

// Existence is tested first, so a path that already holds a file is kept without claiming it;
// otherwise the claim must succeed for this job's id.
bool BatchViewModel::keepsReservation(const ReservationPlan &plan, const ImageJob &job)
{
    return job.outputPath && isInOutputFolder(plan, *job.outputPath)
        && (QFileInfo::exists(*job.outputPath) || OutputFileCoordinator::claim(*job.outputPath, job.id));
}

// Fails with outputUnavailable when no location is set and unsafeOutputLocation when it or the
// job's root is unsafe. Stale cleanup runs once per folder for each cleanedFolders set, then the
// coordinator claims the next free numbered name.
Result<QString, AppError> BatchViewModel::claimNewName(const ReservationPlan &plan, const ReservationPlan::Entry &entry,
                                                       QSet<QString> &cleanedFolders)
{
    if (plan.outputLocation.isEmpty())
        return AppError::outputUnavailable();
    const std::optional<QUrl> base = usableDirectory(plan.outputLocation, true);
    if (!base)
        return AppError::unsafeOutputLocation();
    const Result<QUrl, AppError> root = safeRoot(outputRoot(entry.job, entry.settings, *base, plan.todayFolder), *base);
    if (!root)
        return root.error();
    const QString folder = root.value().toLocalFile();
    // Once a pass is enough: what it would remove is a day old.
    if (!cleanedFolders.contains(folder)) {
        OutputFileCoordinator::cleanupStaleArtifacts(folder, plan.staleCutoff);
        cleanedFolders.insert(folder);
    }
    return OutputFileCoordinator::claimNextAvailable(folder, entry.prefix, entry.extension, entry.job.id);
}

// A job whose old path is not kept has that path recorded in lost so applyReservations can drop
// it. Claims are keyed by job id and released as (path, id).
Result<BatchViewModel::Reservations, AppError> BatchViewModel::reserve(const ReservationPlan &plan)
{
    Reservations done;
    QSet<QString> cleanedFolders;
    for (const ReservationPlan::Entry &entry : plan.entries) {
        if (keepsReservation(plan, entry.job))
            continue;
        if (entry.job.outputPath)
            done.lost.insert(*entry.job.outputPath);
        const Result<QString, AppError> claimed = claimNewName(plan, entry, cleanedFolders);
        if (!claimed) {
            // All or nothing: the names this pass claimed go back.
            for (auto name = done.claimed.cbegin(); name != done.claimed.cend(); ++name)
                OutputFileCoordinator::release(name.value(), name.key());
            return claimed.error();
        }
        done.claimed.insert(entry.job.id, claimed.value());
    }
    return done;
}

// Lost paths are dropped even when nothing new was claimed. planned records each job's path as it
// was when the plan was made. Example: job A planned without a path is claimed X, but a commit
// meanwhile gave A the name Y; A's path no longer matches, so A keeps Y and X is released with the
// other unused claims.
void BatchViewModel::applyReservations(const ReservationPlan &plan, const Reservations &done)
{
    for (const QString &path : done.lost)
        m_reservedOutputPaths.remove(path);
    if (done.claimed.isEmpty())
        return;
    QHash<QUuid, std::optional<QString>> planned;
    for (const ReservationPlan::Entry &entry : plan.entries)
        planned.insert(entry.job.id, entry.job.outputPath);
    QHash<QUuid, QString> unused = done.claimed;
    QList<ImageJob> jobs = m_jobs;
    for (ImageJob &job : jobs) {
        const auto claimed = unused.constFind(job.id);
        // A job that got a name meanwhile (its commit claims one when it comes first) keeps it.
        if (claimed == unused.cend() || job.outputPath != planned.value(job.id))
            continue;
        job.outputPath = claimed.value();
        m_reservedOutputPaths.insert(claimed.value());
        m_ownClaims.insert(claimed.value());
        unused.erase(claimed);
    }
    for (auto name = unused.cbegin(); name != unused.cend(); ++name)
        OutputFileCoordinator::release(name.value(), name.key());
    setJobs(std::move(jobs));
}

// Claims a fresh name for one job and records it as reserved and as our own, but leaves the job
// untouched; ensureOutputReservation stores it.
Result<QUrl, AppError> BatchViewModel::outputURL(const ImageJob &job)
{
    const ReservationPlan plan = reservationPlan({job});
    QSet<QString> cleanedFolders;
    const Result<QString, AppError> claimed = claimNewName(plan, plan.entries.first(), cleanedFolders);
    if (!claimed)
        return claimed.error();
    m_reservedOutputPaths.insert(claimed.value());
    m_ownClaims.insert(claimed.value());
    return QUrl::fromLocalFile(claimed.value());
}

// An empty plan still carries the location and own claims, which is all keepsReservation reads.
Result<void, AppError> BatchViewModel::ensureOutputReservation(ImageJob &job)
{
    if (job.outputPath) {
        if (keepsReservation(reservationPlan({}), job))
            return {};
        // A path that is not kept is cleared from the local copy and the stored job alike, so a
        // failed claim below leaves neither pointing at it.
        m_reservedOutputPaths.remove(*job.outputPath);
        job.outputPath.reset();
        updateJob(job.id, [](ImageJob &stored) { stored.outputPath.reset(); });
    }
    const Result<QUrl, AppError> url = outputURL(job);
    if (!url)
        return url.error();
    const QString path = url.value().toLocalFile();
    job.outputPath = path;
    updateJob(job.id, [&path](ImageJob &stored) { stored.outputPath = path; });
    return {};
}

Result<void, AppError> BatchViewModel::reserveWaitingOutputs()
{
    QList<ImageJob> waiting;
    for (const ImageJob &job : std::as_const(m_jobs)) {
        if (job.status == JobStatus::waiting)
            waiting.append(job);
    }
    const ReservationPlan plan = reservationPlan(waiting);
    const Result<Reservations, AppError> done = reserve(plan);
    if (!done)
        return done.error();
    applyReservations(plan, done.value());
    return {};
}

// Marking ids in m_reservingJobIDs keeps overlapping calls from planning the same job twice while
// one is in flight.
QCoro::Task<Result<void, AppError>> BatchViewModel::reserveInBackground(QPointer<BatchViewModel> self)
{
    QList<ImageJob> waiting;
    for (const ImageJob &job : std::as_const(self->m_jobs)) {
        if (job.status == JobStatus::waiting && !self->m_reservingJobIDs.contains(job.id)) {
            waiting.append(job);
            self->m_reservingJobIDs.insert(job.id);
        }
    }
    const ReservationPlan plan = self->reservationPlan(waiting);
    const auto work = [plan] { return reserve(plan); };
    // The plan is captured by value, so the background work sees a fixed copy however the jobs
    // change meanwhile.
    const Result<Reservations, AppError> done = co_await runInBackground(work, BackgroundPriority::UserInitiated);
    // With the view model gone nobody will apply the claims, so they are released before
    // returning.
    if (!self) {
        if (done) {
            for (auto name = done.value().claimed.cbegin(); name != done.value().claimed.cend(); ++name)
                OutputFileCoordinator::release(name.value(), name.key());
        }
        co_return AppError::outputUnavailable();
    }
    // Ids are unmarked before the error check, so a failed pass leaves its jobs eligible for the
    // next one.
    for (const ImageJob &job : std::as_const(waiting))
        self->m_reservingJobIDs.remove(job.id);
    if (!done)
        co_return done.error();
    self->applyReservations(plan, done.value());
    co_return {};
}

QString BatchViewModel::stagingBase() const
{
    // An empty stagingBase in the services falls back to the persistence default directory.
    return m_services.stagingBase.isEmpty() ? Persistence::defaultBaseDirectory() : m_services.stagingBase;
}

QUrl BatchViewModel::stagedResultURL(const ImageJob &job) const
{
    return QUrl::fromLocalFile(StagedAnswers::answerPath(stagingBase(), job));
}

StagedAnswer BatchViewModel::stagedAnswerFor(ImageJob job, qint64 sends) const
{
    // Fixed now, so that the answer is named as its job would have been whatever the window holds
    // when it is committed.
    job.generationSettings = settings(job);
    job.outputDateFolder = job.outputDateFolder.value_or(currentDateFolder());
    // The staged job records the number of sends as its attempts.
    job.attempts = sends;
    return StagedAnswer{job, m_workflow, m_outputLocation.toLocalFile(), std::nullopt};
}

BatchViewModel::ReservationPlan BatchViewModel::answerPlan(StagedAnswer &answer) const
{
    // An answer staged before any folder was chosen goes to the one chosen since, under a name of
    // that folder.
    // While none is chosen, the name it holds stays: the record the commit writes may keep it.
    if (answer.outputFolder.isEmpty() && !m_outputLocation.isEmpty()) {
        answer.outputFolder = m_outputLocation.toLocalFile();
        const QString resolved = OutputLocationSafety::resolvedPath(answer.outputFolder);
        // A held name that does not fit the newly chosen folder's naming is dropped, so publish
        // claims a fresh one there.
        if (answer.job.outputPath
            && !answerName(answer.job, settings(answer.job), resolved, currentDateFolder()).holds(*answer.job.outputPath))
            answer.job.outputPath.reset();
    }
    ReservationPlan plan = reservationPlan({answer.job});
    // With no folder recorded the location stays empty, and claimNewName answers
    // outputUnavailable; chosenLocation is kept for commitAnswer's fallback.
    plan.outputLocation = answer.outputFolder.isEmpty() ? QUrl() : QUrl::fromLocalFile(answer.outputFolder);
    plan.chosenLocation = m_outputLocation;
    return plan;
}

// Expects exactly one plan entry. The claim is released after every completed commit, whatever its
// result. job.outputPath changes only when a commit lands somewhere other than a taken
// destination; any commit error returns at once.
Result<QString, OutputCommitError> BatchViewModel::publish(const ReservationPlan &plan, const QString &staged, ImageJob &job)
{
    ReservationPlan::Entry entry = plan.entries.first();
    entry.job = job;
    QSet<QString> cleanedFolders;
    for (int attempt = 0; attempt < maximumCommitAttempts; ++attempt) {
        if (!keepsReservation(plan, entry.job)) {
            const Result<QString, AppError> claimed = claimNewName(plan, entry, cleanedFolders);
            if (!claimed)
                return appFailure(claimed.error());
            entry.job.outputPath = claimed.value();
        }
        const QString target = *entry.job.outputPath;
        const Result<OutputCommitResult, OutputCommitError> published = OutputFileCoordinator::commit(staged, target);
        if (!published)
            return published.error();
        OutputFileCoordinator::release(target, job.id);
        if (published.value() != OutputCommitResult::destinationTaken) {
            job.outputPath = target;
            return target;
        }
        // The name holds another file: the next try claims a new one.
        entry.job.outputPath.reset();
    }
    return appFailure(AppError::outputUnavailable());
}

// When the commit landed on a name other than the reserved one, the old name stops being reserved.
void BatchViewModel::noteCommittedName(const std::optional<QString> &reserved, const QString &committed)
{
    if (reserved && *reserved != committed)
        m_reservedOutputPaths.remove(*reserved);
    m_reservedOutputPaths.insert(committed);
    m_ownClaims.insert(committed);
}

Result<QUrl, OutputCommitError> BatchViewModel::stageResult(const QByteArray &data, const ImageJob &job) const
{
    const Result<void, OutputCommitError> staged = StagedAnswers::stage(stagingBase(), stagedAnswerFor(job, job.attempts), data);
    if (!staged)
        return staged.error();
    return stagedResultURL(job);
}

Result<QUrl, OutputCommitError> BatchViewModel::commitStagedResult(const QUrl &staged, ImageJob &job)
{
    // Captured before publish, which overwrites job.outputPath on success.
    const std::optional<QString> reserved = job.outputPath;
    const Result<QString, OutputCommitError> published = publish(reservationPlan({job}), staged.toLocalFile(), job);
    if (!published)
        return published.error();
    noteCommittedName(reserved, published.value());
    const QString path = published.value();
    updateJob(job.id, [&path](ImageJob &stored) { stored.outputPath = path; });
    return QUrl::fromLocalFile(path);
}

Result<QString, OutputCommitError> BatchViewModel::publishBytes(const ReservationPlan &plan, const QByteArray &bytes, ImageJob &job)
{
    // A file of memory, so that the commit copies these bytes as it copies a staged file.
    const int fd = ::memfd_create("lumerant-answer", MFD_CLOEXEC);
    if (fd < 0)
        return OutputCommitError{std::nullopt, errno};
    // The guard closes the descriptor on every return, after publish has read the bytes through
    // /proc/self/fd.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    QFile file;
    // DontCloseHandle leaves the descriptor open when the QFile closes, since the /proc path and
    // the guard still need it.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle) || file.write(bytes) != bytes.size() || !file.flush())
        return OutputCommitError{std::nullopt, EIO};
    file.close();
    return publish(plan, QStringLiteral("/proc/self/fd/%1").arg(fd), job);
}

// Steps run in order: an answer already committed returns unchanged, so repeating a commit is
// harmless; a refused one is set aside; an unconverted one is converted; unsound bytes are
// refused; the folder may fall back; then publish and markCommitted. Any publish failure is
// reported only as CommitFault::folder.
Result<StagedAnswer, CommitFault> BatchViewModel::commitAnswer(const QString &dataFolder, const ReservationPlan &plan,
                                                               const StagedAnswer &answer)
{
    if (answer.committedPath)
        return answer;
    StagedAnswer placed = answer;
    // A refusal a kill interrupted is finished: its bytes go aside.
    if (placed.refused)
        return StagedAnswers::refuse(dataFolder, placed);
    if (!placed.converted) {
        const ReservationPlan::Entry &entry = plan.entries.first();
        const Result<QByteArray, CommitFault> converted
            = StagedAnswers::convert(dataFolder, placed, AnswerShape::of(entry.job, entry.settings));
        if (!converted)
            return converted.error();
    }
    // The staged bytes are outside input like any answer: checked again before they are written out.
    if (!StagedAnswers::answerIsSound(dataFolder, placed))
        return StagedAnswers::refuse(dataFolder, placed);
    ReservationPlan target = plan;
    // A folder gone for good (or no longer safe) would keep the answer waiting for ever: it goes
    // to the folder the user chose, under a name of its own there.
    if (!target.chosenLocation.isEmpty() && !usableDirectory(target.outputLocation, true)
        && usableDirectory(target.chosenLocation, true)) {
        target.outputLocation = target.chosenLocation;
        placed.outputFolder = target.chosenLocation.toLocalFile();
    }
    ImageJob job = placed.job;
    const Result<QString, OutputCommitError> published = publish(target, StagedAnswers::answerPath(dataFolder, job), job);
    if (!published)
        return CommitFault::folder;
    return StagedAnswers::markCommitted(dataFolder, placed, published.value());
}

QCoro::Task<Result<StagedAnswer, CommitFault>> BatchViewModel::commitInBackground(QString dataFolder, ReservationPlan plan,
                                                                                  StagedAnswer answer)
{
    // Folder, plan and answer are captured by value, so the background thread works on its own
    // copies.
    auto commit = [dataFolder, plan, answer] { return commitAnswer(dataFolder, plan, answer); };
    co_return co_await runInBackground(commit, BackgroundPriority::UserInitiated);
}

// Example: a waiting job with 2 attempts reports 3, capped at maximumAttempts; a failed job
// reports its 2 attempts as they stand.
qint64 BatchViewModel::sendsWithStagedAnswer(const ImageJob &job)
{
    // A job is sent only while it has sends left, so a count past them is a document's miscount.
    return std::min(job.status == JobStatus::failed ? job.attempts : job.attempts + 1, BatchSnapshot::maximumAttempts);
}

} // namespace lumerant
