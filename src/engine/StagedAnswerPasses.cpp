#include "engine/StagedAnswerPasses.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

#include <QCoroFuture>
#include <QCoroTimer>

#include "base/Background.h"
#include "engine/BatchViewModel.h"
#include "model/SavedOutputLocation.h"

// Paid answers between the backend and their files. Each waits in "PendingResults" with a record
// of its own, so that nothing the user does (a clear, a new batch, a restore) and no folder that is
// missing for a while can lose it or buy it again: passes commit every waiting answer whenever its
// folder is there (or, once the user has chosen another, to that one when its own can no longer be
// used); an image refused after it was paid for keeps its bytes aside and a record that fails its
// job; and a record goes only once no snapshot document, the older layout's included, can send its
// job again by itself.

namespace lumerant {

namespace {

// The outcomes a pass hands over between two frames of the window.
constexpr qsizetype outcomesPerStep = 100;

// Completes the jobs among `jobs` whose answers are in `committed`, unless they are done already;
// true when one changed.
bool completeIn(QList<ImageJob> &jobs, const QHash<QUuid, StagedAnswer> &committed)
{
    bool changed = false;
    for (ImageJob &job : jobs) {
        const auto answer = committed.constFind(job.id);
        if (answer != committed.cend() && job.status != JobStatus::completed) {
            answer->complete(job);
            changed = true;
        }
    }
    return changed;
}

// Fails the jobs among `jobs` in `failed`, with their reasons, unless they are done; true when one
// changed.
bool failIn(QList<ImageJob> &jobs, const QHash<QUuid, QString> &failed)
{
    bool changed = false;
    for (ImageJob &job : jobs) {
        const auto reason = failed.constFind(job.id);
        if (reason != failed.cend() && job.status != JobStatus::failed && job.status != JobStatus::completed) {
            job.status = JobStatus::failed;
            job.error = *reason;
            changed = true;
        }
    }
    return changed;
}

} // namespace

StagedAnswerPasses::StagedAnswerPasses(BatchViewModel &engine)
    : m_engine(engine)
{
}

StagedAnswerPasses::~StagedAnswerPasses()
{
    m_answerRetry.cancel();
}

QFuture<void> StagedAnswerPasses::passesDone() const
{
    return m_stagedPass ? m_stagedPass->future() : QtFuture::makeReadyFuture();
}

bool StagedAnswerPasses::answersWait() const
{
    return m_answerRetry.canBeCancelled() && !m_answerRetry.isCancelled();
}

StagedAnswerPasses::LaunchRead StagedAnswerPasses::readAtLaunch(const QString &dataFolder, const Persistence &persistence,
                                                                LumerantWorkflow workflow)
{
    std::optional<SavedSnapshot> saved = BatchViewModel::loadSavedSnapshot(persistence, workflow);
    const QString legacyName = Persistence::legacyActiveSnapshotName();
    const std::optional<SavedSnapshot> legacy
        = saved && saved->name == legacyName ? saved : BatchViewModel::loadSnapshot(persistence, workflow, legacyName);
    for (const ImageJob &job : saved ? saved->snapshot.jobs : QList<ImageJob>{}) {
        // A record there, even one that cannot be read, is the pass's to check (and to set aside).
        const PersistedFileKind record = PersistedFileKind::probe(StagedAnswers::recordPath(dataFolder, job.id));
        if (record.kind != PersistedFileKind::Kind::missing)
            continue;
        if (!StagedAnswers::hasAnswer(dataFolder, job)) {
            // Bytes an earlier version kept aside when it refused the job's image, after it had
            // removed the record: the job was paid for, and fails instead of being bought again.
            if (job.status != JobStatus::completed && job.status != JobStatus::failed
                && StagedAnswers::hasRefusedBytes(dataFolder, job.id)) {
                StagedAnswer refused{job, workflow, QString(), std::nullopt, false, true};
                refused.job.attempts = BatchViewModel::sendsWithStagedAnswer(job);
                static_cast<void>(StagedAnswers::writeRecord(dataFolder, refused));
            }
            continue;
        }
        // A copy whose commit the document records is redundant, once the named file shows it (the
        // document is input too); any other gets the record that this version keeps beside every
        // answer. Its folder is the window's once one is chosen.
        if (job.status == JobStatus::completed) {
            const QString copy = StagedAnswers::answerPath(dataFolder, job);
            if (job.outputPath && OutputFileCoordinator::holdsStagedBytes(copy, *job.outputPath))
                QFile::remove(copy);
            continue;
        }
        ImageJob sent = job;
        sent.attempts = BatchViewModel::sendsWithStagedAnswer(job);
        // Without it the answer still waits for its job's next run, which records it then. Nobody
        // recorded what form its bytes are in: they are converted (again) before their commit.
        static_cast<void>(StagedAnswers::writeRecord(dataFolder, StagedAnswer{sent, workflow, QString(), std::nullopt, false}));
    }
    std::optional<StagedAnswers::UnfinishedJobs> legacyUnfinished;
    if (legacy)
        legacyUnfinished = StagedAnswers::unfinishedJobs(legacy->snapshot.jobs);
    return {std::move(saved), std::move(legacyUnfinished)};
}

void StagedAnswerPasses::applyLaunchRead(LaunchRead read)
{
    if (m_launchReadDone)
        return;
    m_launchReadDone = true;
    // Nothing of this engine has written the snapshots yet: the read is what is on disk.
    const bool own = read.saved && read.saved->name != Persistence::legacyActiveSnapshotName();
    m_unfinishedOnDisk = own ? StagedAnswers::unfinishedJobs(read.saved->snapshot.jobs) : StagedAnswers::UnfinishedJobs{};
    m_unfinishedInLegacy = std::move(read.legacyUnfinished);
    // The folder the documents recorded at the launch stays one the user chose after another is
    // chosen: answers staged for it are still believed (and go to the new one if it is gone).
    if (read.saved && !read.saved->snapshot.outputFolder.isEmpty())
        m_engine.m_chosenFolders.insert(read.saved->snapshot.outputFolder);
    m_savedSnapshot = std::move(read.saved);
}

void StagedAnswerPasses::ensureLaunchRead()
{
    if (m_launchReadDone)
        return;
    applyLaunchRead(readAtLaunch(m_engine.stagingBase(), m_engine.m_persistence, m_engine.m_workflow));
    commitWaitingAnswers();
}

void StagedAnswerPasses::startLaunchRead()
{
    if (!m_launchReadDone)
        commitWaitingAnswers();
}

void StagedAnswerPasses::commitWaitingAnswers()
{
    if (m_stagedPass) {
        m_stagedPassAgain = true;
        return;
    }
    m_stagedPass = std::make_shared<QPromise<void>>();
    m_stagedPass->start();
    runStagedPasses();
}

QCoro::Task<> StagedAnswerPasses::runStagedPasses()
{
    const QPointer<BatchViewModel> self(&m_engine);
    const std::shared_ptr<QPromise<void>> done = m_stagedPass;
    do {
        m_stagedPassAgain = false;
        co_await stagedPass();
    } while (self && m_stagedPassAgain);
    if (self)
        m_stagedPass.reset();
    done->finish();
}

QCoro::Task<> StagedAnswerPasses::stagedPass()
{
    const QPointer<BatchViewModel> self(&m_engine);
    const QString dataFolder = self->stagingBase();
    const LumerantWorkflow workflow = self->m_workflow;
    if (!m_launchReadDone) {
        auto read = [dataFolder, persistence = self->m_persistence, workflow] { return readAtLaunch(dataFolder, persistence, workflow); };
        LaunchRead saved = co_await runInBackground(read, BackgroundPriority::UserInitiated);
        if (!self)
            co_return;
        applyLaunchRead(std::move(saved));
    }
    auto list = [dataFolder, workflow, trust = recordTrust(), persistence = self->m_persistence,
                 held = QSet<QUuid>(self->m_claims.keyBegin(), self->m_claims.keyEnd())] {
        const bool usable = StagedAnswers::isUsable(dataFolder);
        return std::make_pair(usable, StagedAnswers::checkedRecords(dataFolder, workflow, withRecordedFolders(trust, persistence), held));
    };
    auto [usable, checked] = co_await runInBackground(list, BackgroundPriority::UserInitiated);
    if (!self)
        co_return;
    co_await QFuture<void>(m_listed);
    if (!self)
        co_return;
    noteUsable(usable);
    tellSetAside(checked.setAside);
    QList<StagedAnswer> &answers = checked.believed;
    // An answer a run holds is that run's to commit, also one whose job a run took while the
    // listing ran.
    answers.removeIf([&self](const StagedAnswer &answer) { return self->m_claims.contains(answer.job.id); });
    QList<std::pair<StagedAnswer, BatchViewModel::ReservationPlan>> work;
    for (StagedAnswer &answer : answers) {
        const BatchViewModel::ReservationPlan plan = self->answerPlan(answer);
        work.append({answer, plan});
        m_answersInPass.insert(answer.job.id);
    }
    auto commitAll = [dataFolder, work] {
        QList<PassOutcome> outcomes;
        for (const auto &[answer, plan] : work) {
            if (answer.committedPath) {
                StagedAnswers::dropCommittedCopy(dataFolder, answer);
                outcomes.append({answer});
            } else if (!answer.refused && !StagedAnswers::hasAnswer(dataFolder, answer.job)) {
                // A kill between the record and its answer: nothing was staged.
                StagedAnswers::forgetUnanswered(dataFolder, answer.job.id);
            } else {
                const Result<StagedAnswer, CommitFault> committed = BatchViewModel::commitAnswer(dataFolder, plan, answer);
                if (committed) {
                    outcomes.append({committed.value(), true});
                    continue;
                }
                StagedAnswer kept = answer;
                kept.refused = committed.error() == CommitFault::refused;
                outcomes.append({kept, false, committed.error()});
            }
        }
        return outcomes;
    };
    const QList<PassOutcome> outcomes = co_await runInBackground(commitAll, BackgroundPriority::UserInitiated);
    if (!self)
        co_return;
    co_await takePassOutcomes(outcomes);
    if (self)
        m_answersInPass.clear();
}

RecordTrust StagedAnswerPasses::recordTrust() const
{
    return RecordTrust{m_engine.m_chosenFolders.values(), m_engine.settings(ImageJob{}), m_engine.currentDateFolder(),
                       &BatchViewModel::answerName};
}

RecordTrust StagedAnswerPasses::withRecordedFolders(RecordTrust trust, const Persistence &persistence)
{
    // The saved folder as written, whether or not it is there now, and where its bookmark leads.
    if (const auto saved = persistence.loadThrowing<SavedOutputLocation>(Persistence::outputLocationName()))
        trust.chosenFolders.append(saved.value().path);
    if (const std::optional<QUrl> location = persistence.loadOutputLocation())
        trust.chosenFolders.append(location->toLocalFile());
    return trust;
}

void StagedAnswerPasses::tellSetAside(const QList<RecordFault> &faults)
{
    if (faults.isEmpty())
        return;
    StagedAnswersNotice notice = m_engine.m_stagedAnswersNotice.value_or(StagedAnswersNotice{});
    const RecordFault shared = notice.setAside > 0 ? notice.setAsideFault : faults.first();
    const bool oneReason = std::all_of(faults.cbegin(), faults.cend(), [shared](RecordFault fault) { return fault == shared; });
    notice.setAsideFault = oneReason ? shared : RecordFault::damaged;
    notice.setAside += static_cast<int>(faults.size());
    notice.setAsidePlace = StagedAnswers::folder(m_engine.stagingBase());
    m_engine.setStagedAnswersNotice(notice);
}

QCoro::Task<> StagedAnswerPasses::takePassOutcomes(QList<PassOutcome> outcomes)
{
    const QPointer<BatchViewModel> self(&m_engine);
    bool jobsChanged = false;
    bool savedChanged = false;
    for (qsizetype step = 0; step < outcomes.size(); step += outcomesPerStep) {
        // A frame between steps: each step looks up the jobs and the launch's snapshot again,
        // whatever the user did meanwhile (a Clear or a new batch replaces the snapshot).
        if (step > 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await QFuture<void>(m_betweenSteps);
            if (!self)
                co_return;
        }
        QHash<QUuid, StagedAnswer> committed;
        QSet<QUuid> committedNow;
        QHash<QUuid, QString> failed;
        for (const PassOutcome &outcome : outcomes.mid(step, outcomesPerStep)) {
            const QUuid &id = outcome.answer.job.id;
            if (outcome.fault == CommitFault::refused || outcome.fault == CommitFault::unreadable) {
                const QString reason = outcome.fault == CommitFault::refused ? m_engine.paidAnswerUnreadableText()
                                                                             : m_engine.stagedAnswerUnreadableText();
                failed.insert(id, reason);
                const std::optional<ImageJob> job = m_engine.job(id);
                if (job && job->status != JobStatus::failed && job->status != JobStatus::completed) {
                    m_engine.markFailed(id, reason, outcome.answer.job.attempts);
                    jobsChanged = true;
                }
            }
            if (outcome.fault == CommitFault::refused)
                keepUntilDocumentsLetGo(outcome.answer);
            if (!outcome.answer.committedPath)
                continue;
            committed.insert(id, outcome.answer);
            if (outcome.committedNow)
                committedNow.insert(id);
            keepUntilDocumentsLetGo(outcome.answer);
        }
        QList<ImageJob> jobs = m_engine.jobs();
        for (const ImageJob &job : std::as_const(jobs)) {
            if (committedNow.contains(job.id))
                m_engine.noteCommittedName(job.outputPath, *committed.value(job.id).committedPath);
        }
        if (completeIn(jobs, committed)) {
            m_engine.setJobs(std::move(jobs));
            jobsChanged = true;
        }
        // A restore later takes these jobs as they are on disk: none may be sent again.
        if (m_savedSnapshot) {
            savedChanged = completeIn(m_savedSnapshot->snapshot.jobs, committed) || savedChanged;
            savedChanged = failIn(m_savedSnapshot->snapshot.jobs, failed) || savedChanged;
        }
    }
    if (savedChanged)
        writeBackSavedSnapshot();
    if (jobsChanged)
        m_engine.saveCurrent();
    forgetSettledAnswers();
    tellAboutAnswers(outcomes);
}

void StagedAnswerPasses::tellAboutAnswers(const QList<PassOutcome> &outcomes)
{
    QStringList saved;
    QStringList waiting;
    bool untold = false;
    bool unreadable = false;
    for (const PassOutcome &outcome : outcomes) {
        const QUuid &id = outcome.answer.job.id;
        if (outcome.committedNow) {
            saved.append(*outcome.answer.committedPath);
            m_toldWaiting.remove(id);
        } else if (outcome.fault == CommitFault::folder) {
            waiting.append(outcome.answer.outputFolder);
            untold = untold || !m_toldWaiting.contains(id);
            m_toldWaiting.insert(id);
        }
        unreadable = unreadable || outcome.fault == CommitFault::unreadable;
    }
    const std::optional<StagedAnswersNotice> &shown = m_engine.m_stagedAnswersNotice;
    StagedAnswersNotice notice = shown.value_or(StagedAnswersNotice{});
    // Each waiting answer is told about once; the count of a notice still shown stays true, and
    // one left with nothing to tell goes.
    if (!saved.isEmpty() || untold || shown) {
        notice.addSaved(saved);
        notice.setWaiting(waiting, StagedAnswers::folder(m_engine.stagingBase()));
        if (notice.isEmpty())
            m_engine.setStagedAnswersNotice(std::nullopt);
        else if (!saved.isEmpty() || untold || notice.waiting != shown->waiting)
            m_engine.setStagedAnswersNotice(notice);
    }
    // The words about an unusable "PendingResults" are taken back by a later look, held jobs or not.
    keepRetrying(!waiting.isEmpty() || unreadable || !m_heldUnreadable.isEmpty() || m_toldUnusable);
}

void StagedAnswerPasses::keepRetrying(bool retry)
{
    if (!retry) {
        m_answerRetry.cancel();
    } else if (!m_answerRetry.canBeCancelled() || m_answerRetry.isCancelled()) {
        m_answerRetry = CancelToken::create();
        retryWaitingAnswers(m_answerRetry);
    }
}

void StagedAnswerPasses::holdUntilReadable(const QUuid &jobID)
{
    m_heldUnreadable.insert(jobID);
    m_engine.m_heldForFolder.insert(jobID);
    noteUsable(false);
    keepRetrying(true);
}

void StagedAnswerPasses::noteUsable(bool usable)
{
    const std::optional<StagedAnswersNotice> &shown = m_engine.m_stagedAnswersNotice;
    if (!usable) {
        if (m_toldUnusable)
            return;
        m_toldUnusable = true;
        StagedAnswersNotice notice = shown.value_or(StagedAnswersNotice{});
        notice.unusablePlace = StagedAnswers::folder(m_engine.stagingBase());
        m_engine.setStagedAnswersNotice(notice);
        return;
    }
    // Held jobs go back to the queue: the next start sends them, now that their answers can be seen.
    m_engine.m_heldForFolder.subtract(m_heldUnreadable);
    m_heldUnreadable.clear();
    if (!m_toldUnusable)
        return;
    m_toldUnusable = false;
    if (!shown || shown->unusablePlace.isEmpty())
        return;
    StagedAnswersNotice notice = *shown;
    notice.unusablePlace.clear();
    m_engine.setStagedAnswersNotice(notice.isEmpty() ? std::nullopt : std::optional(notice));
}

QCoro::Task<> StagedAnswerPasses::retryWaitingAnswers(CancelToken cancel)
{
    const QPointer<BatchViewModel> self(&m_engine);
    // A folder on a disk that comes back, or one the user puts back, is noticed within a retry.
    while (self && !cancel.isCancelled()) {
        const bool elapsed = co_await self->m_clock.sleep(BatchViewModel::waitingAnswerRetry, cancel);
        if (!self || !elapsed)
            co_return;
        commitWaitingAnswers();
    }
}

void StagedAnswerPasses::keepUntilDocumentsLetGo(const StagedAnswer &answer)
{
    m_settlingAnswers.insert(answer.job.id, answer);
}

bool StagedAnswerPasses::documentsLetGo(const StagedAnswer &answer) const
{
    const QUuid &id = answer.job.id;
    // A refused answer's job is settled once it shows failed: only the user's retry sends it.
    const auto settled = [&answer](std::optional<JobStatus> unfinished) {
        return !unfinished || (answer.refused && *unfinished == JobStatus::failed);
    };
    const auto in = [&id](const StagedAnswers::UnfinishedJobs &jobs) {
        const auto found = jobs.constFind(id);
        return found == jobs.cend() ? std::nullopt : std::optional(*found);
    };
    if (!m_unfinishedOnDisk || !settled(in(*m_unfinishedOnDisk)))
        return false;
    if (m_unfinishedInLegacy && !settled(in(*m_unfinishedInLegacy)))
        return false;
    for (const SnapshotWrite &write : m_unfinishedInWrites) {
        if (write.unfinished && !settled(in(*write.unfinished)))
            return false;
    }
    const std::optional<ImageJob> held = m_engine.job(id);
    return !held || held->status == JobStatus::completed || settled(held->status);
}

void StagedAnswerPasses::forgetSettledAnswers()
{
    QList<StagedAnswer> settled;
    m_settlingAnswers.removeIf([this, &settled](const std::pair<const QUuid &, StagedAnswer &> &entry) {
        if (!documentsLetGo(entry.second))
            return false;
        settled.append(entry.second);
        return true;
    });
    if (settled.isEmpty())
        return;
    // Each record is read again before it goes, so the removals need not hold the window.
    auto forget = [dataFolder = m_engine.stagingBase(), settled] {
        for (const StagedAnswer &answer : settled)
            StagedAnswers::forget(dataFolder, answer);
    };
    runInBackground(forget, BackgroundPriority::UserInitiated);
}

void StagedAnswerPasses::trackSnapshotWrite(const PersistenceWrite &write, quint64 revision, StagedAnswers::UnfinishedJobs unfinished)
{
    track(write, revision, {false, std::move(unfinished)});
}

void StagedAnswerPasses::track(const PersistenceWrite &write, quint64 revision, SnapshotWrite written)
{
    m_unfinishedInWrites.insert(revision, std::move(written));
    awaitSnapshotWrite(write, revision);
}

QCoro::Task<> StagedAnswerPasses::awaitSnapshotWrite(PersistenceWrite write, quint64 revision)
{
    const QPointer<BatchViewModel> self(&m_engine);
    const PersistenceWriteResult result = co_await write;
    if (self)
        noteSnapshotWrite(revision, result);
}

void StagedAnswerPasses::noteSnapshotWrite(quint64 revision, const PersistenceWriteResult &result)
{
    const auto write = m_unfinishedInWrites.constFind(revision);
    if (write == m_unfinishedInWrites.cend())
        return;
    // A write that failed or was superseded left the document as it was; a later one carries on.
    const bool ownWritten = result.kind() == PersistenceWriteResult::Kind::written && !write->legacy;
    if (result.kind() == PersistenceWriteResult::Kind::written) {
        if (write->legacy)
            m_unfinishedInLegacy = write->unfinished;
        else
            m_unfinishedOnDisk = write->unfinished.value_or(StagedAnswers::UnfinishedJobs{});
    }
    m_unfinishedInWrites.erase(write);
    if (ownWritten)
        removeLegacySnapshot();
    forgetSettledAnswers();
}

void StagedAnswerPasses::removeLegacySnapshot()
{
    // The workflow's own document replaced it (a new batch, a restore, a clear): left alone, a
    // launch that finds the own one gone would restore the older one and send its jobs again.
    const bool queued = std::any_of(m_unfinishedInWrites.cbegin(), m_unfinishedInWrites.cend(),
                                    [](const SnapshotWrite &write) { return write.legacy && !write.unfinished; });
    if (!m_unfinishedInLegacy || queued)
        return;
    const PersistenceWrite write = m_engine.enqueueClear(Persistence::legacyActiveSnapshotName());
    track(write, m_engine.m_persistenceRevision, {true, std::nullopt});
}

void StagedAnswerPasses::writeBackSavedSnapshot()
{
    if (!m_savedSnapshot)
        return;
    // Under the name it was read from, so that a restore finds the commits.
    const PersistenceWrite write = m_engine.enqueuePersistence(m_savedSnapshot->snapshot, m_savedSnapshot->name);
    const bool legacy = m_savedSnapshot->name == Persistence::legacyActiveSnapshotName();
    track(write, m_engine.m_persistenceRevision, {legacy, StagedAnswers::unfinishedJobs(m_savedSnapshot->snapshot.jobs)});
}

QCoro::Task<StagedAnswerPasses::LeftOver> StagedAnswerPasses::leftOverAnswer(ImageJob job)
{
    const QPointer<BatchViewModel> self(&m_engine);
    // A pass that took the answer before this run did finishes with it first.
    while (self && m_answersInPass.contains(job.id) && m_stagedPass)
        co_await QFuture<void>(m_stagedPass->future());
    if (!self)
        co_return LeftOver{};
    const QString dataFolder = self->stagingBase();
    // A copy found without a believable record is of a form nobody recorded: it is converted
    // (again) before its commit, which changes nothing of bytes converted already.
    StagedAnswer adopted = self->stagedAnswerFor(job, BatchViewModel::sendsWithStagedAnswer(job));
    adopted.converted = false;
    // The looks at the folder run off the GUI thread one after another, so that jobs leave in the
    // order they were taken instead of in the order background reads come back.
    const QFuture<void> previous = m_lastLookup;
    const auto mine = std::make_shared<QPromise<void>>();
    mine->start();
    m_lastLookup = mine->future();
    const auto done = qScopeGuard([mine] { mine->finish(); });
    co_await previous;
    if (!self)
        co_return LeftOver{};
    using Found = std::pair<LeftOver, std::optional<RecordFault>>;
    auto find = [dataFolder, adopted, trust = recordTrust(), persistence = self->m_persistence]() -> Found {
        if (StagedAnswers::presence(dataFolder, adopted.job) == Presence::unknown)
            return {LeftOver{std::nullopt, true}, std::nullopt};
        std::optional<StagedAnswer> answer = StagedAnswers::record(dataFolder, adopted.job.id);
        // A record that cannot be believed goes aside; the answer it stands beside is this job's
        // still, and is committed as the window would commit it now.
        std::optional<RecordFault> fault =
            answer ? StagedAnswers::recordFault(dataFolder, *answer, withRecordedFolders(trust, persistence)) : std::nullopt;
        if (fault) {
            answer.reset();
            // Told by whoever moved it.
            if (!StagedAnswers::setAside(dataFolder, adopted.job.id))
                fault.reset();
        }
        const bool staged = StagedAnswers::hasAnswer(dataFolder, adopted.job);
        // A refused answer's record fails the job without its bytes, which are kept aside.
        if (answer && (answer->committedPath || answer->refused || staged))
            return {LeftOver{answer}, fault};
        if (!staged)
            return {LeftOver{}, fault};
        // Committing needs no record; marking the commit writes one.
        static_cast<void>(StagedAnswers::writeRecord(dataFolder, adopted));
        return {LeftOver{adopted}, fault};
    };
    const Found found = co_await runInBackground(find, BackgroundPriority::UserInitiated);
    if (self && found.second)
        tellSetAside({*found.second});
    co_return found.first;
}

} // namespace lumerant
