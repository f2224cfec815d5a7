#include "engine/BatchViewModel.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <QCoroFuture>

#include "base/Background.h"
#include "base/Random.h"
#include "base/SingleFlight.h"
#include "engine/AIDataConsentStore.h"
#include "engine/GenerationBackend.h"
#include "engine/LocalSignOut.h"
#include "engine/PromptBuilder.h"
#include "localisation/Localizer.h"
#include "model/ProductConsistencyChecker.h"
#include "service/GenerationConcurrencySettings.h"
#include "service/ImageAnswer.h"
#include "service/LumerantServiceSession.h"

namespace lumerant {

namespace {

constexpr qint64 maximumSends = 7;

bool requiresAuthentication(const AppError &error)
{
    static const QStringList codes{QStringLiteral("authentication_required"), QStringLiteral("invalid_authentication"),
                                   QStringLiteral("authentication_expired"), QStringLiteral("authentication_revoked"),
                                   QStringLiteral("account_disabled")};
    if (error.kind() == AppError::Kind::signInRequired)
        return true;
    return error.kind() == AppError::Kind::api && error.httpStatus() == 401 && codes.contains(error.serviceCode());
}

bool isRetriedWithBackOff(const AppError &error)
{
    return error.kind() == AppError::Kind::network || (error.kind() == AppError::Kind::api && error.httpStatus() > 499);
}

// A job that used its seven sends without an answer that ends it: the service stayed busy.
QString sendsUsedUpText()
{
    return AppError::api(429, QString(), QString()).errorDescription();
}

// What one execution sends, fixed before its first send.
struct Request
{
    bool promptOnly = false;
    bool freeMode = false;
    QStringList existingReferences;
    QStringList references;
    bool automaticAnchor = false;
    QString prompt;
};

QStringList existingFiles(const QStringList &paths)
{
    QStringList existing;
    for (const QString &path : paths) {
        if (QFileInfo::exists(path))
            existing.append(path);
    }
    return existing;
}

} // namespace

namespace {

Request prepareRequest(const ImageJob &job, const GenerationSettingsSnapshot &settings, const std::optional<QString> &anchorPath,
                       const QString &windowPrompt)
{
    Request request;
    request.promptOnly = job.isPromptOnly() || settings.workflow == LumerantWorkflow::promptOnly;
    request.freeMode = settings.mode == GenerationMode::free;
    const bool plain = !request.promptOnly && !request.freeMode;
    const std::optional<QString> anchor = plain && anchorPath && QFileInfo::exists(*anchorPath) ? anchorPath : std::nullopt;
    request.existingReferences = existingFiles(settings.referencePaths);
    const QStringList userReferences = settings.maintainReference ? request.existingReferences : QStringList{};
    request.automaticAnchor = anchor && (settings.workflow == LumerantWorkflow::productModel || userReferences.isEmpty());
    if (plain)
        request.references = request.automaticAnchor ? QStringList{*anchor} : userReferences;

    QString user = job.promptSnapshot.value_or(windowPrompt);
    if (job.subjectIdentity)
        user = job.subjectIdentity->augmentedPrompt(user);
    PromptBuilder::Options options;
    options.mode = settings.mode;
    options.strict = settings.strict;
    options.maintainReference = !request.references.isEmpty();
    options.face = request.automaticAnchor || settings.referenceFace;
    options.clothing = !request.automaticAnchor && settings.referenceClothing;
    options.pose = !request.automaticAnchor && settings.referencePose;
    options.background = request.automaticAnchor ? settings.workflow != LumerantWorkflow::faceSwap : settings.referenceBackground;
    options.promptOnly = request.promptOnly || request.freeMode;
    options.workflow = settings.workflow;
    options.language = settings.language;
    PromptBuilder::WorkflowOptions workflow;
    workflow.outputIndex = job.outputIndex;
    workflow.suiteShot = job.suiteShot;
    workflow.hasReferences = !request.references.isEmpty();
    workflow.promptOnly = options.promptOnly;
    workflow.workflow = settings.workflow;
    workflow.automaticAnchor = request.automaticAnchor;
    workflow.language = settings.language;
    workflow.variationProfile = settings.variationProfile;
    request.prompt = PromptBuilder::build(user, options) + PromptBuilder::workflowInstructions(workflow);
    return request;
}

// The score of an answer against its source photo, or nothing. A cancelled check is not waited
// for: its decodes stop on their own, but one may still be waiting for the large-decode permit or
// be inside a reader that cannot stop, and the answer need not wait with it.
QCoro::Task<std::optional<ConsistencyReport>> scoreOf(QString sourcePath, QByteArray data, CancelToken check)
{
    const auto evaluate = [sourcePath, data, check](CancelToken) {
        return ProductConsistencyChecker::evaluate(sourcePath, data, check);
    };
    SingleFlight<std::optional<ConsistencyReport>> flight;
    const std::optional<std::optional<ConsistencyReport>> report = co_await flight.run(evaluate, check);
    co_return report.value_or(std::nullopt);
}

} // namespace

QCoro::Task<> BatchViewModel::execute(QPointer<BatchViewModel> self, ImageJob job, QUuid runID, quint64 ticket)
{
    const QUuid jobID = job.id;
    // However the execution ends, the claim goes with it (while the engine lives), so that the
    // job can be taken again.
    const auto releaseClaim = qScopeGuard([&self, jobID, ticket] {
        if (self)
            self->endClaim(jobID, ticket);
    });
    if (!self || !self->generationRunIsActive(runID))
        co_return;
    const CancelToken unsent = self->m_claims.value(jobID).unsent;
    const CancelToken check = self->m_claims.value(jobID).check;
    const GenerationSettingsSnapshot settings = self->settings(job);
    const Request request = prepareRequest(job, settings, self->m_batchAnchorPath, self->m_prompt);
    const bool mayAnchor = !request.promptOnly && !request.freeMode
        && (settings.workflow == LumerantWorkflow::productModel || request.existingReferences.isEmpty());

    // An answer paid for earlier and staged (its commit failed, or the application ended first) is
    // the job's result: it is committed, and the job is not bought again.
    const StagedAnswerPasses::LeftOver found = co_await self->m_passes.leftOverAnswer(job);
    // A pass that held the job meanwhile may have completed it, and its record may be gone by now;
    // the user may have removed it: either way nothing is left to send.
    if (!self || !self->isUnfinished(jobID))
        co_return;
    if (found.unknown) {
        // Its answer may be there: sent now, it could be bought twice.
        self->m_passes.holdUntilReadable(jobID);
        self->setJobStatus(jobID, JobStatus::waiting, std::nullopt, std::nullopt);
        co_return;
    }
    if (found.answer) {
        co_await commitResult(self, *found.answer, &job, mayAnchor, runID);
        co_return;
    }
    if (!job.outputPath) {
        self->markFailed(jobID, AppError::outputUnavailable().errorDescription(), std::nullopt);
        self->saveCurrent();
        co_return;
    }
    qint64 n = job.attempts;
    if (n >= maximumSends) {
        // A job restored with its sends used up must leave the queue, or the run could never end.
        self->markFailed(jobID, job.error.value_or(sendsUsedUpText()), std::nullopt);
        self->saveCurrent();
        co_return;
    }

    ImageRequestOptions options;
    options.ratio = settings.ratio;
    options.quality = settings.quality;
    options.outputFormat = job.outputFormat.value_or(ImageOutputFormat::jpeg);
    options.provider = settings.provider;
    options.model = settings.model;
    options.imageJobID = jobID;
    // The last word before the request leaves: a stopped or paused run, or a claim given up, sends
    // nothing new; the job goes back to waiting.
    const auto heldBack = std::make_shared<bool>(false);
    options.onRequestStarted = [self, runID, jobID, ticket, heldBack] {
        *heldBack = !self || !self->generationRunIsActive(runID) || self->m_isPaused || !self->ownsClaim(jobID, ticket);
        if (*heldBack)
            return false;
        self->markSent(jobID);
        self->setJobStatus(jobID, JobStatus::generating, std::nullopt, std::nullopt);
        return true;
    };
    GenerationBackend *backend = self->m_services.backend;

    const bool scored = !request.promptOnly && !request.freeMode;
    while (true) {
        job.attempts = n + 1;
        *heldBack = false;
        std::optional<Result<QByteArray, ServiceError>> reply;
        if (unsent.isCancelled())
            reply.emplace(ServiceError::cancelled());
        else if (!AIDataConsentStore(self->m_preferences).hasCurrentConsent())
            reply.emplace(ServiceError(AppError::dataConsentRequired()));
        else if (request.promptOnly)
            reply.emplace(co_await backend->generate(request.prompt, options, unsent));
        else
            reply.emplace(co_await backend->edit(job.sourcePath, request.references, request.prompt, options, unsent));
        if (!self)
            co_return;

        // An answer that arrived was charged, also one refused as no safe image: the run's end
        // reads the credits again.
        if (reply->ok() || reply->error().wasAnswered())
            self->m_chargedRuns.insert(runID);
        if (reply->ok()) {
            // The backend has done and charged this work: whatever became of the run meanwhile,
            // the answer becomes the job's file, and an answer that cannot be kept is not bought
            // again.
            co_await keepAnswer(self, reply->value(), &job, n + 1, mayAnchor, scored, runID, check);
            co_return;
        }
        self->markUnsent(jobID, ticket);
        const std::optional<Clock::Duration> wait
            = self->settleFailedSend(jobID, reply->error(), *heldBack || unsent.isCancelled(), n + 1, runID);
        if (!wait)
            co_return;
        const bool elapsed = co_await self->m_clock.sleep(*wait, unsent);
        if (!self || !elapsed)
            co_return;
        ++n;
    }
}

std::optional<Clock::Duration> BatchViewModel::settleFailedSend(const QUuid &jobID, const ServiceError &failure, bool withdrawn,
                                                                qint64 sends, const QUuid &runID)
{
    // What happened to the request decides, not what became of the run since it left. One that
    // never left, or was withdrawn before it did, is no send: the job waits again.
    if (withdrawn || failure.isCancelled()) {
        returnToWaiting(jobID);
        return std::nullopt;
    }
    const AppError error = failure.asAppError();
    if (requiresAuthentication(error)) {
        // The refused send is never counted; a stopped run has nothing left to stop.
        if (generationRunIsActive(runID))
            handleAuthenticationFailure(error, jobID, sends, runID);
        else
            returnToWaiting(jobID);
        return std::nullopt;
    }
    const bool rateLimited = error.kind() == AppError::Kind::rateLimited;
    const bool retried = !failure.wasAnswered() && sends < maximumSends && (rateLimited || isRetriedWithBackOff(error));
    if (!retried) {
        // A paid answer that was refused ends its job, stopped run or not. Seven sends that ended
        // in rate limits fail at once: no send is left to wait for.
        const QString reason = rateLimited && !failure.wasAnswered() ? sendsUsedUpText() : failure.localizedDescription();
        markFailed(jobID, reason, sends);
        saveCurrent();
        return std::nullopt;
    }
    // A run that is over (stopped, or the job dropped) sends nothing more: the job waits for the
    // next start with this send counted, and without the text of an automatic retry.
    const bool goesOn = generationRunIsActive(runID) && job(jobID);
    const std::optional<QString> text = rateLimited && goesOn
        ? std::optional(Localizer::textFor(m_services.preferences, QStringLiteral("rateLimitedRetrying")))
        : std::nullopt;
    setJobStatus(jobID, JobStatus::waiting, text, sends);
    if (!goesOn) {
        saveCurrent();
        return std::nullopt;
    }
    const double jitter = m_services.random.unitDouble();
    if (rateLimited)
        return secondsToDuration(error.delaySeconds() + 0.5 + jitter);
    return secondsToDuration(std::min(std::pow(2.0, double(sends)) + jitter, 60.0));
}

QCoro::Task<> BatchViewModel::keepAnswer(QPointer<BatchViewModel> self, QByteArray data, ImageJob *job, qint64 attempts,
                                         bool mayAnchor, bool scored, QUuid runID, CancelToken check)
{
    // The bytes as received reach the disk before any decode, which takes a second on a large
    // answer: a kill from here on finds them at the next launch, which converts and commits them.
    StagedAnswer answer = self->stagedAnswerFor(*job, attempts);
    answer.converted = false;
    const AnswerShape shape = AnswerShape::of(*job, self->settings(*job));
    const QString dataFolder = self->stagingBase();
    const Result<void, OutputCommitError> staged = co_await StagedAnswers::stageInBackground(dataFolder, answer, data);
    if (!self)
        co_return;
    if (!staged) {
        co_await commitUnstaged(self, std::move(data), job, shape, mayAnchor, runID);
        co_return;
    }
    data = QByteArray();
    auto convert = [dataFolder, answer, shape]() mutable {
        Result<QByteArray, CommitFault> converted = StagedAnswers::convert(dataFolder, answer, shape);
        return std::make_pair(answer, std::move(converted));
    };
    const auto [converting, converted] = co_await runInBackground(convert, BackgroundPriority::ImageDecoding);
    if (!self)
        co_return;
    if (!converted) {
        co_await settleUncommitted(self, converting, converted.error());
        co_return;
    }
    if (scored) {
        const std::optional<ConsistencyReport> report = co_await scoreOf(job->sourcePath, converted.value(), check);
        if (!self)
            co_return;
        if (report) {
            job->consistencyScore = report->score;
            self->updateJob(job->id, [&report, attempts](ImageJob &stored) {
                stored.consistencyScore = report->score;
                stored.attempts = attempts;
            });
        }
    }
    co_await commitResult(self, converting, job, mayAnchor, runID);
}

QCoro::Task<> BatchViewModel::commitUnstaged(QPointer<BatchViewModel> self, QByteArray data, ImageJob *job, AnswerShape shape,
                                             bool mayAnchor, QUuid runID)
{
    const qint64 sends = job->attempts;
    const Result<QByteArray, ServiceError> converted
        = co_await ImageAnswer::convertedImageInBackground(std::move(data), shape.ratio, shape.format, shape.quality);
    if (!self)
        co_return;
    if (!converted) {
        self->markFailed(job->id, converted.error().localizedDescription(), sends);
        self->saveCurrent();
        co_return;
    }
    StagedAnswer answer = self->stagedAnswerFor(*job, sends);
    const ReservationPlan plan = self->answerPlan(answer);
    auto publishNow = [plan, bytes = converted.value(), unsaved = answer.job]() mutable { return publishBytes(plan, bytes, unsaved); };
    const Result<QString, OutputCommitError> published = co_await runInBackground(publishNow, BackgroundPriority::UserInitiated);
    if (!self)
        co_return;
    if (!published) {
        const QString text = Localizer::textFor(self->m_services.preferences, QStringLiteral("paidAnswerNotSaved"));
        self->markFailed(job->id, text.arg(answer.outputFolder, published.error().description()), sends);
        self->saveCurrent();
        co_return;
    }
    answer.committedPath = published.value();
    self->completeWith(answer, job, mayAnchor, runID);
    self->saveCurrent();
}

QString BatchViewModel::paidAnswerUnreadableText() const
{
    return Localizer::textFor(m_services.preferences, QStringLiteral("paidAnswerUnreadable")).arg(StagedAnswers::folder(stagingBase()));
}

QString BatchViewModel::stagedAnswerUnreadableText() const
{
    return Localizer::textFor(m_services.preferences, QStringLiteral("paidAnswerNotReadBack")).arg(StagedAnswers::folder(stagingBase()));
}

QCoro::Task<> BatchViewModel::commitResult(QPointer<BatchViewModel> self, StagedAnswer answer, ImageJob *job, bool mayAnchor,
                                           QUuid runID)
{
    const ReservationPlan plan = self->answerPlan(answer);
    const Result<StagedAnswer, CommitFault> committed = co_await commitInBackground(self->stagingBase(), plan, answer);
    if (!self)
        co_return;
    if (!committed) {
        co_await settleUncommitted(self, answer, committed.error());
        co_return;
    }
    const StagedAnswer &done = committed.value();
    self->completeWith(done, job, mayAnchor, runID);
    co_await settleRecord(self, done);
}

QCoro::Task<> BatchViewModel::settleUncommitted(QPointer<BatchViewModel> self, StagedAnswer answer, CommitFault fault)
{
    const QUuid jobID = answer.job.id;
    switch (fault) {
    case CommitFault::folder:
        // Paid for and kept: nothing about the job failed, and sending it again would buy it twice.
        self->holdForFolder(answer);
        co_return;
    case CommitFault::unreadable:
        // Kept where it is: a pass tries it again while its record can be read, and a retry of the
        // job commits it without sending it.
        self->markFailed(jobID, self->stagedAnswerUnreadableText(), answer.job.attempts);
        self->saveCurrent();
        self->commitWaitingAnswersOnceReleased();
        co_return;
    case CommitFault::refused:
        answer.refused = true;
        self->markFailed(jobID, self->paidAnswerUnreadableText(), answer.job.attempts);
        co_await settleRecord(self, answer);
        co_return;
    }
}

QCoro::Task<> BatchViewModel::settleRecord(QPointer<BatchViewModel> self, StagedAnswer answer)
{
    // The answer's record goes once the documents say what became of its job (committed, or failed
    // for a refused image), or no longer name the job (the user dropped it meanwhile). The answer
    // is work in flight until then, so that a quit waits for its document.
    self->m_passes.keepUntilDocumentsLetGo(answer);
    const std::optional<PersistenceWrite> write = self->saveCurrent();
    const quint64 revision = self->m_persistenceRevision;
    self->m_passes.forgetSettledAnswers();
    if (write) {
        const PersistenceWriteResult written = co_await *write;
        if (self)
            self->m_passes.noteSnapshotWrite(revision, written);
    }
}

void BatchViewModel::completeWith(const StagedAnswer &done, ImageJob *job, bool mayAnchor, const QUuid &runID)
{
    const QString path = *done.committedPath;
    noteCommittedName(job->outputPath, path);
    job->outputPath = path;
    updateJob(job->id, [&done](ImageJob &stored) { done.complete(stored); });
    // Only a run still going takes its first result as its anchor and widens its pool. The late
    // answer of a stopped run is its job's result and nothing more: the next run anchors on its own.
    if (mayAnchor && !m_batchAnchorPath && generationRunIsActive(runID)) {
        m_batchAnchorPath = path;
        const int value = m_services.concurrency.value();
        if (value >= 2)
            addWorkers(runID, std::min(value, 3) - 1);
    }
}

void BatchViewModel::holdForFolder(const StagedAnswer &answer)
{
    const std::optional<ImageJob> stored = job(answer.job.id);
    if (!stored)
        return;
    m_heldForFolder.insert(answer.job.id);
    setJobStatus(answer.job.id, JobStatus::waiting, std::nullopt, answer.job.attempts);
    if (stored->outputPath) {
        OutputFileCoordinator::release(*stored->outputPath, answer.job.id);
        m_reservedOutputPaths.remove(*stored->outputPath);
    }
    saveCurrent();
    // The passes retry it until the folder is back, and tell where it waits.
    commitWaitingAnswersOnceReleased();
}

void BatchViewModel::commitWaitingAnswersOnceReleased()
{
    // A pass leaves alone the answers of jobs a run holds: it looks once the execution that asks
    // has let its job go.
    QMetaObject::invokeMethod(this, &BatchViewModel::commitWaitingAnswers, Qt::QueuedConnection);
}

void BatchViewModel::markFailed(const QUuid &jobID, const QString &reason, std::optional<qint64> attempts)
{
    const std::optional<ImageJob> stored = job(jobID);
    if (stored) {
        setJobStatus(jobID, JobStatus::failed, reason, attempts);
        if (stored->outputPath) {
            OutputFileCoordinator::release(*stored->outputPath, jobID);
            m_reservedOutputPaths.remove(*stored->outputPath);
        }
    }
    if (m_presentedFailureJobIDs.contains(jobID))
        return;
    m_presentedFailureJobIDs.insert(jobID);
    if (!stored)
        return;
    GenerationFailureNotice notice = m_failureNotice.value_or(GenerationFailureNotice{});
    notice.append({jobID, stored->outputIndex, reason});
    setFailureNotice(notice);
}

void BatchViewModel::handleAuthenticationFailure(const std::optional<AppError> &error, const QUuid &jobID, qint64 attempts,
                                                 const QUuid &runID)
{
    if (!generationRunIsActive(runID))
        return;
    if (error && requiresAuthentication(*error))
        m_signOut.signOutLocally();
    // The refused send is not counted; requests still on the wire are answered and committed.
    updateJob(jobID, [attempts](ImageJob &job) { job.attempts = std::max<qint64>(attempts - 1, 0); });
    setFailureNotice(std::nullopt);
    m_presentedFailureJobIDs.clear();
    haltRun(runID);
    setRequiresSignIn(true);
}

} // namespace lumerant
