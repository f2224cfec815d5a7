#include "engine/BatchViewModel.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QFileInfo>

#include <QCoroFuture>

#include "base/Random.h"
#include "engine/AIDataConsentStore.h"
#include "engine/GenerationBackend.h"
#include "engine/LocalSignOut.h"
#include "engine/PromptBuilder.h"
#include "localisation/Localizer.h"
#include "model/ProductConsistencyChecker.h"
#include "service/GenerationConcurrencySettings.h"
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

} // namespace

QCoro::Task<> BatchViewModel::execute(QPointer<BatchViewModel> self, ImageJob job, QUuid runID, CancelToken cancel)
{
    if (!self || !self->generationRunIsActive(runID))
        co_return;
    const QUuid jobID = job.id;
    const GenerationSettingsSnapshot settings = self->settings(job);
    const Request request = prepareRequest(job, settings, self->m_batchAnchorPath, self->m_prompt);

    if (!job.outputPath) {
        self->markFailed(jobID, AppError::outputUnavailable().errorDescription(), std::nullopt);
        self->saveCurrent();
        self->m_admittedJobIDs.remove(jobID);
        co_return;
    }
    qint64 n = job.attempts;
    if (n >= maximumSends) {
        // A job restored with its sends used up must leave the queue, or the run could never end.
        self->markFailed(jobID, job.error.value_or(sendsUsedUpText()), std::nullopt);
        self->saveCurrent();
        self->m_admittedJobIDs.remove(jobID);
        co_return;
    }

    ImageRequestOptions options;
    options.ratio = settings.ratio;
    options.quality = settings.quality;
    options.outputFormat = job.outputFormat.value_or(ImageOutputFormat::jpeg);
    options.provider = settings.provider;
    options.model = settings.model;
    options.imageJobID = jobID;
    options.onRequestStarted = [self, runID, jobID] {
        if (self && self->generationRunIsActive(runID) && self->m_admittedJobIDs.contains(jobID))
            self->setJobStatus(jobID, JobStatus::generating, std::nullopt, std::nullopt);
    };
    GenerationBackend *backend = self->m_services.backend;

    while (true) {
        job.attempts = n + 1;
        std::optional<Result<QByteArray, ServiceError>> reply;
        if (cancel.isCancelled())
            reply.emplace(ServiceError::cancelled());
        else if (!AIDataConsentStore(self->m_preferences).hasCurrentConsent())
            reply.emplace(ServiceError(AppError::dataConsentRequired()));
        else if (request.promptOnly)
            reply.emplace(co_await backend->generate(request.prompt, options, cancel));
        else
            reply.emplace(co_await backend->edit(job.sourcePath, request.references, request.prompt, options, cancel));

        std::optional<ServiceError> failure;
        if (reply->ok()) {
            if (!self || cancel.isCancelled() || !self->generationRunIsActive(runID)) {
                if (self)
                    self->m_admittedJobIDs.remove(jobID);
                co_return;
            }
            const QByteArray data = reply->value();
            const QUrl stagedURL = self->stagedResultURL(job);
            if (!request.promptOnly && !request.freeMode) {
                const std::optional<ConsistencyReport> report = co_await ProductConsistencyChecker::evaluate(job.sourcePath, data);
                if (!self)
                    co_return;
                if (report) {
                    if (cancel.isCancelled() || !self->generationRunIsActive(runID)) {
                        self->m_admittedJobIDs.remove(jobID);
                        co_return;
                    }
                    job.consistencyScore = report->score;
                    const qint64 attempts = n + 1;
                    self->updateJob(jobID, [&report, attempts](ImageJob &stored) {
                        stored.consistencyScore = report->score;
                        stored.attempts = attempts;
                    });
                }
            }
            if (cancel.isCancelled() || !self->generationRunIsActive(runID)) {
                self->m_admittedJobIDs.remove(jobID);
                co_return;
            }
            const Result<QUrl, OutputCommitError> committed = co_await stageAndCommitInBackground(self, data, &job);
            if (!self)
                co_return;
            if (!committed) {
                const OutputCommitError error = committed.error();
                failure = error.appError ? ServiceError(*error.appError) : ServiceError::other(error.description());
            } else {
                const QString path = committed.value().toLocalFile();
                const qint64 attempts = n + 1;
                self->updateJob(jobID, [&path, attempts](ImageJob &stored) {
                    stored.status = JobStatus::completed;
                    stored.outputPath = path;
                    stored.attempts = attempts;
                    stored.error.reset();
                });
                const bool becomesAnchor = !request.promptOnly && !request.freeMode && !self->m_batchAnchorPath
                    && (settings.workflow == LumerantWorkflow::productModel || request.existingReferences.isEmpty());
                if (becomesAnchor) {
                    self->m_batchAnchorPath = path;
                    const int value = self->m_services.concurrency->value();
                    if (value >= 2)
                        self->addWorkers(runID, std::min(value, 3) - 1);
                }
                const std::optional<PersistenceWrite> write = self->saveCurrent();
                if (write) {
                    const PersistenceWriteResult written = co_await *write;
                    if (written.isSuccess())
                        QFile::remove(stagedURL.toLocalFile());
                }
                if (self)
                    self->m_admittedJobIDs.remove(jobID);
                co_return;
            }
        } else {
            failure = reply->error();
        }

        if (!self)
            co_return;
        if (failure->isCancelled() || cancel.isCancelled() || !self->generationRunIsActive(runID)) {
            self->m_admittedJobIDs.remove(jobID);
            co_return;
        }
        const AppError error = failure->asAppError();
        if (requiresAuthentication(error)) {
            self->handleAuthenticationFailure(error, jobID, n + 1, runID);
            self->m_admittedJobIDs.remove(jobID);
            co_return;
        }
        Clock::Duration wait{};
        const double jitter = self->m_services.random->unitDouble();
        if (error.kind() == AppError::Kind::rateLimited) {
            self->setJobStatus(jobID, JobStatus::waiting, Localizer::currentText(QStringLiteral("rateLimitedRetrying")), n + 1);
            wait = secondsToDuration(error.delaySeconds() + 0.5 + jitter);
        } else if (isRetriedWithBackOff(error) && n <= 5) {
            self->setJobStatus(jobID, JobStatus::waiting, std::nullopt, n + 1);
            wait = secondsToDuration(std::min(std::pow(2.0, double(n + 1)) + jitter, 60.0));
        } else {
            self->markFailed(jobID, failure->localizedDescription(), n + 1);
            self->saveCurrent();
            self->m_admittedJobIDs.remove(jobID);
            co_return;
        }

        const bool elapsed = co_await self->m_clock.sleep(wait, cancel);
        if (!self)
            co_return;
        if (!elapsed) {
            self->m_admittedJobIDs.remove(jobID);
            co_return;
        }
        if (n + 1 >= maximumSends) {
            // Seven sends ended in rate limits: the job fails instead of waiting for ever.
            if (self->generationRunIsActive(runID)) {
                self->markFailed(jobID, sendsUsedUpText(), n + 1);
                self->saveCurrent();
            }
            self->m_admittedJobIDs.remove(jobID);
            co_return;
        }
        ++n;
    }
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
    if (error && requiresAuthentication(*error)) {
        if (m_services.signOut)
            m_services.signOut->signOutLocally();
        else
            m_services.session->clearIdToken();
    }
    m_stopping = true;
    QList<ImageJob> jobs = m_jobs;
    for (ImageJob &job : jobs) {
        if (job.status == JobStatus::generating) {
            job.status = JobStatus::waiting;
            job.error.reset();
        }
        if (job.id == jobID)
            job.attempts = std::max<qint64>(attempts - 1, 0);
    }
    setJobs(std::move(jobs));
    setFailureNotice(std::nullopt);
    m_presentedFailureJobIDs.clear();
    cancelWorkers();
    endGenerationSession(runID);
    setRequiresSignIn(true);
    saveCurrent();
}

} // namespace lumerant
