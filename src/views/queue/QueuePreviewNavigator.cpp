/*
 * Keeps the preview sheet's position: the shown task, as a standardised source path, and the index
 * of the shown result. setInputs stores the listed tasks and all jobs. refresh derives the source
 * file, the existing outputs and the status from the jobs whose source matches the shown task.
 * Each move refreshes first, so it steps over the current files. A task move reports the new
 * source through selectSource, except for the prompt-only task.
 */
#include "views/queue/QueuePreviewNavigator.h"

#include <algorithm>

#include "views/queue/QueueTaskPresentation.h"

namespace lumerant {

QueuePreviewNavigator::QueuePreviewNavigator(const QString &sourcePath, QueueFileCheck exists,
                                             SelectSource selectSource)
    : m_exists(std::move(exists))
    , m_selectSource(std::move(selectSource))
    , m_currentSourcePath(standardizedQueuePath(sourcePath))
{
}

void QueuePreviewNavigator::setInputs(const QStringList &listedTasks, const QList<ImageJob> &jobs)
{
    m_taskPaths.clear();
    for (const QString &task : listedTasks)
        m_taskPaths.append(standardizedQueuePath(task));
    m_jobs = jobs;
    refresh();
}

QList<ImageJob> QueuePreviewNavigator::currentJobs() const
{
    QList<ImageJob> jobs;
    for (const ImageJob &job : m_jobs) {
        // Matching on the standardised path gathers the task's jobs from every batch.
        if (standardizedQueuePath(job.sourcePath) == m_currentSourcePath)
            jobs.append(job);
    }
    return jobs;
}

void QueuePreviewNavigator::refresh()
{
    const bool promptOnly = m_currentSourcePath == ImageJob::promptOnlySourcePath;
    // The prompt-only path is not looked up on disk.
    m_sourcePath = !promptOnly && m_exists(m_currentSourcePath) ? std::optional(m_currentSourcePath) : std::nullopt;
    const QList<ImageJob> jobs = currentJobs();
    m_outputPaths = queueExistingOutputPaths(jobs, m_exists);
    m_status = queueGroupStatus(jobs);

    const qsizetype count = m_outputPaths.size();
    // Clamps only when the count changed since the previous refresh; the first refresh just
    // records it. Example: index 4 with the count falling from 5 to 3 gives 2; a count of 0 gives
    // 0.
    if (m_lastOutputCount && *m_lastOutputCount != count)
        m_resultIndex = std::clamp<qsizetype>(m_resultIndex, 0, std::max<qsizetype>(count - 1, 0));
    m_lastOutputCount = count;
}

std::optional<QString> QueuePreviewNavigator::currentOutputPath() const
{
    if (m_outputPaths.isEmpty())
        return std::nullopt;
    // Clamped again so that the read stays inside the list.
    return m_outputPaths.at(std::clamp<qsizetype>(m_resultIndex, 0, m_outputPaths.size() - 1));
}

void QueuePreviewNavigator::moveTask(int step)
{
    refresh();
    // Without a target, nothing changes apart from the refresh.
    const std::optional<qsizetype> target = taskPlace().target(step);
    if (!target)
        return;
    m_currentSourcePath = m_taskPaths.at(*target);
    m_resultIndex = 0;
    // The new task's results are a different list: its count is no change to clamp against.
    m_lastOutputCount.reset();
    refresh();
    // The prompt-only path is not a file, so it is not handed on.
    if (m_currentSourcePath != ImageJob::promptOnlySourcePath)
        m_selectSource(m_currentSourcePath);
    m_focused = true;
}

void QueuePreviewNavigator::moveResult(int step)
{
    refresh();
    if (m_outputPaths.isEmpty())
        return;
    // Clamps rather than wraps: a step past the last result stays on the last.
    m_resultIndex = std::clamp<qsizetype>(m_resultIndex + step, 0, m_outputPaths.size() - 1);
    m_focused = true;
}

bool QueuePreviewNavigator::canMoveTask(int step) const
{
    return taskPlace().canStep(step);
}

bool QueuePreviewNavigator::canMoveResult(int step) const
{
    if (m_outputPaths.isEmpty())
        return false;
    // Reads the state of the last refresh without refreshing.
    return step < 0 ? m_resultIndex > 0 : m_resultIndex < m_outputPaths.size() - 1;
}

QString QueuePreviewNavigator::taskCounter(AppLanguage language) const
{
    return taskPlace().counter(language);
}

QString QueuePreviewNavigator::resultCounter(AppLanguage language) const
{
    return QueueTaskPresentation::counter(language, m_resultIndex, m_outputPaths.size());
}

} // namespace lumerant
