/*
 * Read-only figures for the interface, all derived from the jobs and current settings. The preview
 * counters cover only the current preview batch and drop to zero once a finished prompt-only run's
 * prompt has been edited. The button title key and the output, credit and standby estimates
 * describe what the next start would do. No member here changes state.
 */
#include "engine/BatchViewModel.h"

#include <algorithm>

#include <QDir>

namespace lumerant {

namespace {

int countStatus(const QList<ImageJob> &jobs, JobStatus status)
{
    return static_cast<int>(std::count_if(jobs.begin(), jobs.end(), [status](const ImageJob &job) { return job.status == status; }));
}

} // namespace

// Without a preview batch id all jobs count; otherwise only jobs of that batch.
QList<ImageJob> BatchViewModel::previewJobs() const
{
    if (!m_currentPreviewBatchID)
        return m_jobs;
    QList<ImageJob> jobs;
    for (const ImageJob &job : m_jobs) {
        if (job.batchID == m_currentPreviewBatchID)
            jobs.append(job);
    }
    return jobs;
}

namespace {

// After a finished prompt-only run the counters belong to the prompt that ran; once the prompt
// is edited they would describe a batch the next start will not make.
bool previewIsStale(const BatchViewModel &engine)
{
    return engine.promptOnly() && !engine.isRunning() && engine.prompt().trimmed() != engine.lastStartedPrompt();
}

} // namespace

// Each counter is zero while the preview is stale and otherwise counts its status among
// previewJobs().
int BatchViewModel::previewTotal() const { return previewIsStale(*this) ? 0 : static_cast<int>(previewJobs().size()); }
int BatchViewModel::previewCompleted() const { return previewIsStale(*this) ? 0 : countStatus(previewJobs(), JobStatus::completed); }
int BatchViewModel::previewFailed() const { return previewIsStale(*this) ? 0 : countStatus(previewJobs(), JobStatus::failed); }
int BatchViewModel::previewRunning() const { return previewIsStale(*this) ? 0 : countStatus(previewJobs(), JobStatus::generating); }
int BatchViewModel::previewWaiting() const { return previewIsStale(*this) ? 0 : countStatus(previewJobs(), JobStatus::waiting); }

std::optional<QUrl> BatchViewModel::selectedSourceURL() const
{
    // A match needs the stored path in cleaned form, since only the image side is cleaned before
    // comparing.
    if (!m_selectedSourcePath)
        return std::nullopt;
    for (const QUrl &image : m_images) {
        if (QDir::cleanPath(image.toLocalFile()) == *m_selectedSourcePath)
            return image;
    }
    return std::nullopt;
}

QString BatchViewModel::promptGenerateTitleKey() const
{
    // No jobs gives First; a trimmed prompt equal to the last started one gives Again; any other
    // prompt gives Changed.
    if (m_jobs.isEmpty())
        return QStringLiteral("promptGenerateFirst");
    return m_prompt.trimmed() == m_lastStartedPrompt ? QStringLiteral("promptGenerateAgain") : QStringLiteral("promptGenerateChanged");
}

namespace {

// A high-quality image costs four units, any other one; a request with a source image one more.
qint64 creditUnits(bool highQuality, bool withSourceImage)
{
    // For example, a high-quality image from a source costs 5 and a standard prompt-only one costs
    // 1.
    return (highQuality ? 4 : 1) + (withSourceImage ? 1 : 0);
}

} // namespace

// Outputs the press makes new.
qint64 BatchViewModel::newOutputCount() const
{
    // An image workflow with images makes outputsPerSource for each source to start, so 3 sources
    // at 2 each give 6. Otherwise one set of outputs, or none without usable input.
    if (!promptOnly() && !m_images.isEmpty())
        return sourcesToStart().size() * outputsPerSource();
    return hasUsableInput() ? outputsPerSource() : 0;
}

// Waiting jobs the press sends as well: during a run they go anyway.
QList<ImageJob> BatchViewModel::jobsSentAlong() const
{
    QList<ImageJob> sent;
    // While running, waiting jobs go anyway, so none are added to the estimate.
    if (m_isRunning)
        return sent;
    for (const ImageJob &job : m_jobs) {
        if (job.status == JobStatus::waiting)
            sent.append(job);
    }
    return sent;
}

qint64 BatchViewModel::estimatedOutputCount() const
{
    return newOutputCount() + jobsSentAlong().size();
}

qint64 BatchViewModel::estimatedCreditUnits() const
{
    // New outputs are priced at the current quality and with a source image outside prompt-only.
    // Each job sent along uses its own settings: 6 new high-quality outputs with sources (30) plus
    // 2 waiting standard prompt-only jobs (2) give 32.
    qint64 units = newOutputCount() * creditUnits(qualityRawValue() == QLatin1String("high"), !promptOnly());
    for (const ImageJob &job : jobsSentAlong()) {
        const GenerationSettingsSnapshot jobSettings = settings(job);
        const bool promptOnlyJob = job.isPromptOnly() || jobSettings.workflow == LumerantWorkflow::promptOnly;
        units += creditUnits(jobSettings.quality == ImageOutputQuality::high, !promptOnlyJob);
    }
    return units;
}

qint64 BatchViewModel::standbyCount() const
{
    // For prompt-only, the standby count is the waiting jobs plus one prospective batch when there
    // is usable input and no jobs yet.
    if (promptOnly())
        return waiting() + (hasUsableInput() && m_jobs.isEmpty() ? outputsPerSource() : 0);
    // Images that no job names as its source each add outputsPerSource to the waiting count.
    QSet<QString> queued;
    for (const ImageJob &job : m_jobs)
        queued.insert(job.sourcePath);
    const qint64 unqueued = std::count_if(m_images.begin(), m_images.end(),
                                          [&queued](const QUrl &image) { return !queued.contains(image.toLocalFile()); });
    return waiting() + unqueued * outputsPerSource();
}

} // namespace lumerant
