#include "engine/BatchViewModel.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoroFuture>

#include "base/Background.h"
#include "model/SavedOutputLocation.h"

// Paid answers between the backend and their files. Each waits in "PendingResults" with a record
// of its own, so that nothing the user does (a clear, a new batch, a restore) and no folder that is
// missing for a while can lose it or buy it again: passes commit every waiting answer whenever its
// folder is there, and a record goes only once no snapshot document can send its job again.

namespace lumerant {

namespace {

// Completes the answer's job among `jobs` unless it is done already; true when it changed.
bool completeIn(QList<ImageJob> &jobs, const StagedAnswer &answer)
{
    for (ImageJob &job : jobs) {
        if (job.id == answer.job.id && job.status != JobStatus::completed) {
            answer.complete(job);
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<BatchViewModel::SavedSnapshot> BatchViewModel::readAtLaunch(const QString &dataFolder, const Persistence &persistence,
                                                                          LumerantWorkflow workflow)
{
    std::optional<SavedSnapshot> saved = loadSavedSnapshot(persistence, workflow);
    for (const ImageJob &job : saved ? saved->snapshot.jobs : QList<ImageJob>{}) {
        // A record there, even one that cannot be read, is the pass's to check (and to set aside).
        const PersistedFileKind record = PersistedFileKind::probe(StagedAnswers::recordPath(dataFolder, job.id));
        if (!StagedAnswers::hasAnswer(dataFolder, job) || record.kind != PersistedFileKind::Kind::missing)
            continue;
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
        sent.attempts = sendsWithStagedAnswer(job);
        // Without it the answer still waits for its job's next run, which records it then.
        static_cast<void>(StagedAnswers::writeRecord(dataFolder, StagedAnswer{sent, workflow, QString(), std::nullopt}));
    }
    return saved;
}

void BatchViewModel::applyLaunchRead(std::optional<SavedSnapshot> saved)
{
    if (m_launchReadDone)
        return;
    m_launchReadDone = true;
    // Nothing of this engine has written the snapshot yet: the read is what is on disk.
    m_unfinishedOnDisk = saved ? StagedAnswers::unfinishedJobs(saved->snapshot.jobs) : QSet<QUuid>{};
    m_savedSnapshot = std::move(saved);
}

void BatchViewModel::ensureLaunchRead()
{
    if (m_launchReadDone)
        return;
    applyLaunchRead(readAtLaunch(stagingBase(), m_persistence, m_workflow));
    commitWaitingAnswers();
}

void BatchViewModel::commitWaitingAnswers()
{
    if (m_stagedPass) {
        m_stagedPassAgain = true;
        return;
    }
    m_stagedPass = std::make_shared<QPromise<void>>();
    m_stagedPass->start();
    runStagedPasses(this);
}

QCoro::Task<> BatchViewModel::runStagedPasses(QPointer<BatchViewModel> self)
{
    const std::shared_ptr<QPromise<void>> done = self->m_stagedPass;
    do {
        self->m_stagedPassAgain = false;
        co_await stagedPass(self);
    } while (self && self->m_stagedPassAgain);
    if (self)
        self->m_stagedPass.reset();
    done->finish();
}

QCoro::Task<> BatchViewModel::stagedPass(QPointer<BatchViewModel> self)
{
    const QString dataFolder = self->stagingBase();
    const LumerantWorkflow workflow = self->m_workflow;
    if (!self->m_launchReadDone) {
        auto read = [dataFolder, persistence = self->m_persistence, workflow] { return readAtLaunch(dataFolder, persistence, workflow); };
        std::optional<SavedSnapshot> saved = co_await runInBackground(read, BackgroundPriority::UserInitiated);
        if (!self)
            co_return;
        self->applyLaunchRead(std::move(saved));
    }
    auto list = [dataFolder, workflow, trust = self->recordTrust(), persistence = self->m_persistence,
                 held = QSet<QUuid>(self->m_claims.keyBegin(), self->m_claims.keyEnd())] {
        return StagedAnswers::checkedRecords(dataFolder, workflow, withRecordedFolders(trust, persistence), held);
    };
    StagedAnswers::CheckedRecords checked = co_await runInBackground(list, BackgroundPriority::UserInitiated);
    if (!self)
        co_return;
    self->tellSetAside(checked.setAside);
    QList<StagedAnswer> &answers = checked.believed;
    // An answer a run holds is that run's to commit.
    answers.removeIf([&self](const StagedAnswer &answer) { return self->m_claims.contains(answer.job.id); });
    QList<std::pair<StagedAnswer, ReservationPlan>> work;
    for (StagedAnswer &answer : answers) {
        const ReservationPlan plan = self->answerPlan(answer);
        work.append({answer, plan});
        self->m_answersInPass.insert(answer.job.id);
    }
    auto commitAll = [dataFolder, work] {
        QList<PassOutcome> outcomes;
        for (const auto &[answer, plan] : work) {
            if (answer.committedPath) {
                outcomes.append({answer, false});
            } else if (!StagedAnswers::hasAnswer(dataFolder, answer.job)) {
                // A kill between the record and its answer: nothing was staged.
                QFile::remove(StagedAnswers::recordPath(dataFolder, answer.job.id));
            } else {
                const Result<StagedAnswer, OutputCommitError> committed = commitAnswer(dataFolder, plan, answer);
                outcomes.append({committed ? committed.value() : answer, committed.ok()});
            }
        }
        return outcomes;
    };
    const QList<PassOutcome> outcomes = co_await runInBackground(commitAll, BackgroundPriority::UserInitiated);
    if (!self)
        co_return;
    self->m_answersInPass.clear();
    self->takePassOutcomes(outcomes);
}

RecordTrust BatchViewModel::recordTrust() const
{
    RecordTrust trust{m_chosenFolders.values(), settings(ImageJob{}), currentDateFolder(), &BatchViewModel::answerName};
    if (m_savedSnapshot)
        trust.chosenFolders.append(m_savedSnapshot->snapshot.outputFolder);
    return trust;
}

RecordTrust BatchViewModel::withRecordedFolders(RecordTrust trust, const Persistence &persistence)
{
    // The saved folder as written, whether or not it is there now, and where its bookmark leads.
    if (const auto saved = persistence.loadThrowing<SavedOutputLocation>(Persistence::outputLocationName()))
        trust.chosenFolders.append(saved.value().path);
    if (const std::optional<QUrl> location = persistence.loadOutputLocation())
        trust.chosenFolders.append(location->toLocalFile());
    return trust;
}

void BatchViewModel::tellSetAside(const QList<RecordFault> &faults)
{
    if (faults.isEmpty())
        return;
    StagedAnswersNotice notice = m_stagedAnswersNotice.value_or(StagedAnswersNotice{});
    const RecordFault shared = notice.setAside > 0 ? notice.setAsideFault : faults.first();
    const bool oneReason = std::all_of(faults.cbegin(), faults.cend(), [shared](RecordFault fault) { return fault == shared; });
    notice.setAsideFault = oneReason ? shared : RecordFault::damaged;
    notice.setAside += static_cast<int>(faults.size());
    notice.setAsidePlace = StagedAnswers::folder(stagingBase());
    setStagedAnswersNotice(notice);
}

void BatchViewModel::takePassOutcomes(const QList<PassOutcome> &outcomes)
{
    bool jobsChanged = false;
    bool savedChanged = false;
    for (const PassOutcome &outcome : outcomes) {
        const StagedAnswer &answer = outcome.answer;
        if (!answer.committedPath)
            continue;
        if (outcome.committedNow && job(answer.job.id))
            noteCommittedName(job(answer.job.id)->outputPath, *answer.committedPath);
        jobsChanged = completeJob(answer) || jobsChanged;
        if (m_savedSnapshot)
            savedChanged = completeIn(m_savedSnapshot->snapshot.jobs, answer) || savedChanged;
        keepUntilDocumentsLetGo(answer);
    }
    if (savedChanged)
        writeBackSavedSnapshot();
    if (jobsChanged)
        saveCurrent();
    forgetSettledAnswers();
    tellAboutAnswers(outcomes);
}

bool BatchViewModel::completeJob(const StagedAnswer &answer)
{
    const std::optional<ImageJob> held = job(answer.job.id);
    if (!held || held->status == JobStatus::completed)
        return false;
    updateJob(answer.job.id, [&answer](ImageJob &stored) { answer.complete(stored); });
    return true;
}

void BatchViewModel::tellAboutAnswers(const QList<PassOutcome> &outcomes)
{
    QStringList saved;
    QStringList waiting;
    bool untold = false;
    for (const PassOutcome &outcome : outcomes) {
        const QUuid &id = outcome.answer.job.id;
        if (outcome.committedNow) {
            saved.append(*outcome.answer.committedPath);
            m_toldWaiting.remove(id);
        } else if (!outcome.answer.committedPath) {
            waiting.append(outcome.answer.outputFolder);
            untold = untold || !m_toldWaiting.contains(id);
            m_toldWaiting.insert(id);
        }
    }
    StagedAnswersNotice notice = m_stagedAnswersNotice.value_or(StagedAnswersNotice{});
    // Each waiting answer is told about once; the count of a notice still shown stays true, and
    // one left with nothing to tell goes.
    if (!saved.isEmpty() || untold || m_stagedAnswersNotice) {
        notice.addSaved(saved);
        notice.setWaiting(waiting, StagedAnswers::folder(stagingBase()));
        if (notice.isEmpty())
            setStagedAnswersNotice(std::nullopt);
        else if (!saved.isEmpty() || untold || notice.waiting != m_stagedAnswersNotice->waiting)
            setStagedAnswersNotice(notice);
    }
    if (waiting.isEmpty()) {
        m_answerRetry.cancel();
    } else if (!m_answerRetry.canBeCancelled() || m_answerRetry.isCancelled()) {
        m_answerRetry = CancelToken::create();
        retryWaitingAnswers(this, m_answerRetry);
    }
}

QCoro::Task<> BatchViewModel::retryWaitingAnswers(QPointer<BatchViewModel> self, CancelToken cancel)
{
    // A folder on a disk that comes back, or one the user puts back, is noticed within a retry.
    while (self && !cancel.isCancelled()) {
        const bool elapsed = co_await self->m_clock.sleep(waitingAnswerRetry, cancel);
        if (!self || !elapsed)
            co_return;
        self->commitWaitingAnswers();
    }
}

void BatchViewModel::keepUntilDocumentsLetGo(const StagedAnswer &answer)
{
    m_committedAnswers.insert(answer.job.id, answer);
}

bool BatchViewModel::documentsLetGo(const QUuid &jobID) const
{
    if (!m_unfinishedOnDisk || m_unfinishedOnDisk->contains(jobID))
        return false;
    for (const QSet<QUuid> &unfinished : m_unfinishedInWrites) {
        if (unfinished.contains(jobID))
            return false;
    }
    const std::optional<ImageJob> held = job(jobID);
    return !held || held->status == JobStatus::completed;
}

void BatchViewModel::forgetSettledAnswers()
{
    const QString dataFolder = stagingBase();
    m_committedAnswers.removeIf([this, &dataFolder](const std::pair<const QUuid &, StagedAnswer &> &entry) {
        if (!documentsLetGo(entry.first))
            return false;
        StagedAnswers::forget(dataFolder, entry.second);
        return true;
    });
}

void BatchViewModel::trackSnapshotWrite(const PersistenceWrite &write, quint64 revision, QSet<QUuid> unfinished)
{
    m_unfinishedInWrites.insert(revision, std::move(unfinished));
    awaitSnapshotWrite(this, write, revision);
}

QCoro::Task<> BatchViewModel::awaitSnapshotWrite(QPointer<BatchViewModel> self, PersistenceWrite write, quint64 revision)
{
    const PersistenceWriteResult result = co_await write;
    if (self)
        self->noteSnapshotWrite(revision, result);
}

void BatchViewModel::noteSnapshotWrite(quint64 revision, const PersistenceWriteResult &result)
{
    const auto write = m_unfinishedInWrites.constFind(revision);
    if (write == m_unfinishedInWrites.cend())
        return;
    // A write that failed or was superseded left the document as it was; a later one carries on.
    if (result.kind() == PersistenceWriteResult::Kind::written)
        m_unfinishedOnDisk = write.value();
    m_unfinishedInWrites.erase(write);
    forgetSettledAnswers();
}

void BatchViewModel::writeBackSavedSnapshot()
{
    // Under the name it was read from, so that a restore finds the commits.
    const PersistenceWrite write = enqueuePersistence(m_savedSnapshot->snapshot, m_savedSnapshot->name);
    trackSnapshotWrite(write, m_persistenceRevision, StagedAnswers::unfinishedJobs(m_savedSnapshot->snapshot.jobs));
}

QCoro::Task<std::optional<StagedAnswer>> BatchViewModel::leftOverAnswer(QPointer<BatchViewModel> self, ImageJob job)
{
    // A pass that took the answer before this run did finishes with it first.
    while (self && self->m_answersInPass.contains(job.id) && self->m_stagedPass)
        co_await QFuture<void>(self->m_stagedPass->future());
    if (!self)
        co_return std::nullopt;
    const QString dataFolder = self->stagingBase();
    // The usual case, nothing staged, is told by two looks at the folder here, so that jobs leave
    // in their order instead of in the order background reads come back.
    if (!QFileInfo::exists(StagedAnswers::recordPath(dataFolder, job.id)) && !StagedAnswers::hasAnswer(dataFolder, job))
        co_return std::nullopt;
    const StagedAnswer adopted = self->stagedAnswerFor(job, sendsWithStagedAnswer(job));
    using Found = std::pair<std::optional<StagedAnswer>, std::optional<RecordFault>>;
    auto find = [dataFolder, adopted, trust = self->recordTrust(), persistence = self->m_persistence]() -> Found {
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
        if (answer && (answer->committedPath || staged))
            return {answer, fault};
        if (!staged)
            return {std::nullopt, fault};
        // Committing needs no record; marking the commit writes one.
        static_cast<void>(StagedAnswers::writeRecord(dataFolder, adopted));
        return {adopted, fault};
    };
    const Found found = co_await runInBackground(find, BackgroundPriority::UserInitiated);
    if (self && found.second)
        self->tellSetAside({*found.second});
    co_return found.first;
}

} // namespace lumerant
