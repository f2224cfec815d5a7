#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "model/ImageJob.h"
#include "views/queue/QueueProjection.h"
#include "views/queue/QueueTaskPlace.h"

namespace lumerant {

// The state and stepping of the image preview sheet: which task is shown (its source on one side)
// and which of its results (on the other), stepping through the tasks the queue lists and through
// the task's results. A task's results and status come from all of its jobs, as its queue row
// counts them, whichever batch the workspace previews. Files are checked in refresh(), which the
// owner calls when the engine publishes, the queue is projected again, the window activates and
// the sheet opens; every step refreshes as well.
class QueuePreviewNavigator
{
public:
    using SelectSource = std::function<void(const QString &path)>;

    QueuePreviewNavigator(const QString &sourcePath, QueueFileCheck exists, SelectSource selectSource);

    // The source paths of the tasks the queue lists, in its order, and all of the engine's jobs;
    // refreshes.
    void setInputs(const QStringList &listedTasks, const QList<ImageJob> &jobs);
    // Re-reads the file system. When the number of results changed since the last refresh, the
    // shown result is clamped into the new range.
    void refresh();

    void moveTask(int step);
    void moveResult(int step);

    // The tasks the queue lists, standardised, in the queue's order.
    const QStringList &taskPaths() const { return m_taskPaths; }
    // The shown task's place among them; none while the queue does not list it.
    QueueTaskPlace taskPlace() const { return QueueTaskPlace::of(m_taskPaths, m_currentSourcePath); }
    const QString &currentSourcePath() const { return m_currentSourcePath; }
    // The source file when it exists; never for the prompt-only task.
    const std::optional<QString> &sourcePath() const { return m_sourcePath; }
    // The task's existing results in output order.
    const QStringList &outputPaths() const { return m_outputPaths; }
    std::optional<QString> currentOutputPath() const;
    qsizetype resultIndex() const { return m_resultIndex; }
    JobStatus status() const { return m_status; }
    bool isFocused() const { return m_focused; }
    void setFocused(bool focused) { m_focused = focused; }

    bool canMoveTask(int step) const;
    bool canMoveResult(int step) const;
    QString taskCounter(AppLanguage language) const;
    QString resultCounter(AppLanguage language) const;

private:
    QList<ImageJob> currentJobs() const;

    QueueFileCheck m_exists;
    SelectSource m_selectSource;
    QList<ImageJob> m_jobs;
    QString m_currentSourcePath;
    qsizetype m_resultIndex = 0;
    bool m_focused = false;

    QStringList m_taskPaths;
    std::optional<QString> m_sourcePath;
    QStringList m_outputPaths;
    JobStatus m_status = JobStatus::waiting;
    // The count seen by the previous refresh; none before the first.
    std::optional<qsizetype> m_lastOutputCount;
};

} // namespace lumerant
