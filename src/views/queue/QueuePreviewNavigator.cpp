#include "views/queue/QueuePreviewNavigator.h"

#include <algorithm>

#include <QSet>

#include "views/queue/QueueTaskPresentation.h"

namespace lumerant {

QueuePreviewNavigator::QueuePreviewNavigator(const QString &sourcePath, QueueFileCheck exists,
                                             SelectSource selectSource)
    : m_exists(std::move(exists))
    , m_selectSource(std::move(selectSource))
    , m_currentSourcePath(standardizedQueuePath(sourcePath))
{
}

void QueuePreviewNavigator::setInputs(const QStringList &images, const QList<ImageJob> &previewJobs)
{
    m_images = images;
    m_previewJobs = previewJobs;
    refresh();
}

QList<ImageJob> QueuePreviewNavigator::currentJobs() const
{
    QList<ImageJob> jobs;
    for (const ImageJob &job : m_previewJobs) {
        if (standardizedQueuePath(job.sourcePath) == m_currentSourcePath)
            jobs.append(job);
    }
    return jobs;
}

void QueuePreviewNavigator::refresh()
{
    m_taskPaths.clear();
    QSet<QString> seen;
    for (const QString &image : std::as_const(m_images)) {
        // Two spellings of one image are one task, as in the queue.
        const QString path = standardizedQueuePath(image);
        if (!seen.contains(path)) {
            seen.insert(path);
            m_taskPaths.append(path);
        }
    }
    const bool hasPromptJobs = std::any_of(m_previewJobs.begin(), m_previewJobs.end(),
                                           [](const ImageJob &job) { return job.isPromptOnly(); });
    if (hasPromptJobs)
        m_taskPaths.append(ImageJob::promptOnlySourcePath);
    if (!m_taskPaths.contains(m_currentSourcePath))
        m_taskPaths.append(m_currentSourcePath);

    const bool promptOnly = m_currentSourcePath == ImageJob::promptOnlySourcePath;
    m_sourcePath = !promptOnly && m_exists(m_currentSourcePath) ? std::optional(m_currentSourcePath) : std::nullopt;
    const QList<ImageJob> jobs = currentJobs();
    m_outputPaths = queueExistingOutputPaths(jobs, m_exists);
    m_status = queueGroupStatus(jobs);

    const qsizetype count = m_outputPaths.size();
    if (m_lastOutputCount && *m_lastOutputCount != count)
        m_resultIndex = std::clamp<qsizetype>(m_resultIndex, 0, std::max<qsizetype>(count - 1, 0));
    m_lastOutputCount = count;
}

qsizetype QueuePreviewNavigator::taskIndex() const
{
    return std::max<qsizetype>(m_taskPaths.indexOf(m_currentSourcePath), 0);
}

std::optional<QString> QueuePreviewNavigator::currentOutputPath() const
{
    if (m_outputPaths.isEmpty())
        return std::nullopt;
    return m_outputPaths.at(std::clamp<qsizetype>(m_resultIndex, 0, m_outputPaths.size() - 1));
}

void QueuePreviewNavigator::moveTask(int step)
{
    refresh();
    if (m_taskPaths.isEmpty())
        return;
    const qsizetype target = std::clamp<qsizetype>(taskIndex() + step, 0, m_taskPaths.size() - 1);
    m_currentSourcePath = m_taskPaths.at(target);
    m_resultIndex = 0;
    // The new task's results are a different list: its count is no change to clamp against.
    m_lastOutputCount.reset();
    refresh();
    if (m_currentSourcePath != ImageJob::promptOnlySourcePath)
        m_selectSource(m_currentSourcePath);
    m_focused = true;
}

void QueuePreviewNavigator::moveResult(int step)
{
    refresh();
    if (m_outputPaths.isEmpty())
        return;
    m_resultIndex = std::clamp<qsizetype>(m_resultIndex + step, 0, m_outputPaths.size() - 1);
    m_focused = true;
}

bool QueuePreviewNavigator::canMoveTask(int step) const
{
    if (m_taskPaths.isEmpty())
        return false;
    return step < 0 ? taskIndex() > 0 : taskIndex() < m_taskPaths.size() - 1;
}

bool QueuePreviewNavigator::canMoveResult(int step) const
{
    if (m_outputPaths.isEmpty())
        return false;
    return step < 0 ? m_resultIndex > 0 : m_resultIndex < m_outputPaths.size() - 1;
}

QString QueuePreviewNavigator::taskCounter() const
{
    return QueueTaskPresentation::counter(taskIndex(), m_taskPaths.size());
}

QString QueuePreviewNavigator::resultCounter() const
{
    return QueueTaskPresentation::counter(m_resultIndex, m_outputPaths.size());
}

} // namespace lumerant
