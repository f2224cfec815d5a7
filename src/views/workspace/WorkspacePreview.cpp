// The preview viewers' side of the workspace: which results and sources they show and how the
// buttons and arrow keys step through them.
#include <algorithm>

#include <QFileInfo>

#include "engine/BatchViewModel.h"
#include "localisation/Localizer.h"
#include "views/common/ArrowStep.h"
#include "views/queue/QueueTaskPresentation.h"
#include "views/workspace/WorkspaceViewModel.h"

namespace lumerant {

// Standardized so it compares equal to the job source paths used for grouping and result matching.
QString WorkspaceViewModel::selectedSourcePath() const
{
    const std::optional<QString> &path = m_engine.selectedSourcePath();
    // No selection gives an empty path, which matches no queue path.
    return path ? standardizedQueuePath(*path) : QString();
}

QString WorkspaceViewModel::selectedOriginalPath() const
{
    // toLocalFile gives an empty string for a non-file URL, so such a selection has no original
    // path.
    const std::optional<QUrl> url = m_engine.selectedSourceURL();
    return url ? url->toLocalFile() : QString();
}

QString WorkspaceViewModel::selectedSourceName() const
{
    const QString path = selectedOriginalPath();
    // Only the file name, flattened to a single line for the viewer caption.
    return path.isEmpty() ? QString() : QueueTaskPresentation::singleLine(QFileInfo(path).fileName());
}

bool WorkspaceViewModel::originalPasses(const QString &path) const
{
    // An empty path or one that is not an openable image is refused at once.
    if (path.isEmpty() || !m_services.openableImage(path))
        return false;
    // The path must also be one of the engine's current images, compared in standardized form, so
    // an existing file that is not a loaded source is refused.
    const QString wanted = standardizedQueuePath(path);
    const QList<QUrl> &images = m_engine.images();
    return std::any_of(images.begin(), images.end(),
                       [&wanted](const QUrl &image) { return standardizedQueuePath(image.toLocalFile()) == wanted; });
}

std::optional<QString> WorkspaceViewModel::resultTarget() const
{
    // Checked in order: the prompt-only workspace, then a selected source, then any prompt-only
    // preview job, else no target.
    if (usesPromptOnlyWorkspace())
        return ImageJob::promptOnlySourcePath;
    if (m_engine.selectedSourcePath())
        return selectedSourcePath();
    const QList<ImageJob> jobs = m_engine.previewJobs();
    // Lets a source workspace with no selected source still show the results of a prompt-only
    // preview batch.
    if (std::any_of(jobs.begin(), jobs.end(), [](const ImageJob &job) { return job.isPromptOnly(); }))
        return ImageJob::promptOnlySourcePath;
    return std::nullopt;
}

// The shown task's results come from all of its jobs, as its queue row counts them: a batch
// previewed for another task (a regeneration) must not empty this one.
void WorkspaceViewModel::computeResults()
{
    QList<ImageJob> shown;
    // With no target the list stays empty, so no results are shown.
    if (const std::optional<QString> target = resultTarget()) {
        for (const ImageJob &job : m_engine.jobs()) {
            if (standardizedQueuePath(job.sourcePath) == *target)
                shown.append(job);
        }
    }
    // Only outputs that fileExists reports as present are listed.
    m_selectedResults = queueExistingOutputPaths(shown, m_services.fileExists);
    const QString current = currentResultPath();
    // Judged on the clamped current result, so an out-of-range stored index still checks a real
    // file.
    m_resultOpenable = !current.isEmpty() && m_services.openableImage(current);
}

int WorkspaceViewModel::currentResultIndex() const
{
    if (m_selectedResults.isEmpty())
        return 0;
    // Clamped on read: a stored index of 7 with 3 results shows result 2, and the stored value is
    // left unchanged.
    return std::clamp(m_state.selectedResultIndex(), 0, static_cast<int>(m_selectedResults.size()) - 1);
}

QString WorkspaceViewModel::currentResultPath() const
{
    // value() gives an empty string when the list is empty, the only case in which index 0 is out
    // of range.
    return m_selectedResults.value(currentResultIndex());
}

QList<SourceTaskGroup> WorkspaceViewModel::navigableSourceGroups() const
{
    QList<SourceTaskGroup> groups = m_sourceGroups;
    // Prompt-only groups have no source file to step to, so they are left out of source
    // navigation, the counter and the status.
    groups.removeIf([](const SourceTaskGroup &group) { return group.isPromptOnly(); });
    return groups;
}

std::optional<SourceTaskGroup> WorkspaceViewModel::selectedSourceGroup() const
{
    const QList<SourceTaskGroup> groups = navigableSourceGroups();
    const std::optional<qsizetype> index = sourcePlace().index;
    // sourcePlace builds its index from the same filtered list, so the index fits groups.
    return index ? std::optional(groups.at(*index)) : std::nullopt;
}

QueueTaskPlace WorkspaceViewModel::sourcePlace() const
{
    QStringList listed;
    for (const SourceTaskGroup &group : navigableSourceGroups())
        listed.append(group.sourcePath);
    // Without a selected source the path is empty, which no listed path equals.
    return QueueTaskPlace::of(listed, selectedSourcePath());
}

void WorkspaceViewModel::moveResult(int step)
{
    // Refreshes first so that stepping works on the current lists rather than on ones from before
    // the last change.
    refresh();
    if (m_selectedResults.isEmpty())
        return;
    // Stops at either end rather than wrapping: from index 0, a step of -1 stays at 0.
    setSelectedResultIndex(std::clamp(currentResultIndex() + step, 0, static_cast<int>(m_selectedResults.size()) - 1));
    setSourceWorkspaceFocused(true);
}

void WorkspaceViewModel::moveSource(int step)
{
    refresh();
    // With no target the call changes nothing, focus included.
    const std::optional<qsizetype> target = sourcePlace().target(step);
    if (!target)
        return;
    // Reads the list again; the refresh above leaves it identical to the one sourcePlace used.
    m_engine.selectSource(QUrl::fromLocalFile(navigableSourceGroups().at(*target).sourcePath));
    setSelectedResultIndex(0);
    setSourceWorkspaceFocused(true);
}

bool WorkspaceViewModel::moveCommand(int key)
{
    const std::optional<ArrowStep> arrow = arrowStep(key);
    // Acts only while the source viewers hold focus; otherwise it returns false so other handlers
    // get the key.
    if (!m_state.sourceWorkspaceFocused() || !arrow)
        return false;
    // A vertical arrow steps through sources, any other arrow steps through results.
    arrow->vertical ? moveSource(arrow->step) : moveResult(arrow->step);
    return true;
}

QString WorkspaceViewModel::resultCounter() const
{
    // Worded in the language from preferences, with the clamped index as the position.
    return QueueTaskPresentation::counter(Localizer::languageFor(m_services.preferences), currentResultIndex(),
                                          m_selectedResults.size());
}

QString WorkspaceViewModel::sourceCounter() const
{
    return sourcePlace().counter(Localizer::languageFor(m_services.preferences));
}

QString WorkspaceViewModel::statusWordKey() const
{
    const std::optional<SourceTaskGroup> group = selectedSourceGroup();
    // An empty key when no navigable source is selected.
    return group ? QueueTaskPresentation::statusStyle(queueGroupStatus(group->jobs)).key : QString();
}

bool WorkspaceViewModel::canStepResultBack() const
{
    return !m_selectedResults.isEmpty() && currentResultIndex() > 0;
}

bool WorkspaceViewModel::canStepResultForward() const
{
    return !m_selectedResults.isEmpty() && currentResultIndex() < m_selectedResults.size() - 1;
}

bool WorkspaceViewModel::canStepSourceBack() const
{
    return sourcePlace().canStep(-1);
}

bool WorkspaceViewModel::canStepSourceForward() const
{
    return sourcePlace().canStep(1);
}

bool WorkspaceViewModel::openResult()
{
    return m_actions.openResult(currentResultPath());
}

bool WorkspaceViewModel::revealResult()
{
    return m_actions.revealResult(currentResultPath());
}

bool WorkspaceViewModel::openOriginal()
{
    const QString path = selectedOriginalPath();
    // Refused unless the path is an openable image among the current sources; the result tells
    // whether the desktop was asked to open it.
    if (!originalPasses(path))
        return false;
    m_desktop.open(path);
    return true;
}

bool WorkspaceViewModel::revealOriginal()
{
    const QString path = selectedOriginalPath();
    if (!originalPasses(path))
        return false;
    m_desktop.reveal(path);
    return true;
}

} // namespace lumerant
