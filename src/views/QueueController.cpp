/*
 * Turns the queue page's user actions into calls on QueueEngine and edits of the shared
 * QueueViewState, and opens folders through the desktop actions. Paths are standardized before
 * they reach the selection, the collapsed roots or the engine, so one file always has one
 * spelling. Calls that change the sources do nothing while the engine runs, and regeneration is
 * also refused in free mode. The panel rules decide from a fresh workspace() snapshot whether to
 * open the chooser, mark a drop target or accept dropped files.
 */
#include "views/QueueController.h"

#include "views/QueueSelection.h"
#include "views/QueueTaskPresentation.h"

namespace lumerant {

QueueController::QueueController(QueueEngine &engine, QueueViewState &state, const QueueDesktopActions &desktop,
                                 LumerantWorkflow workflow)
    : m_engine(engine)
    , m_state(state)
    , m_desktop(desktop)
    , m_workflow(workflow)
{
}

QueueWorkspaceState QueueController::workspace() const
{
    // Taken anew on each call, so the panel rules always see the engine's current state; the
    // values follow the order of QueueWorkspaceState's members.
    return {m_workflow, m_engine.isFreeMode(), m_engine.isRunning(), m_engine.hasUsableInput(),
            !m_engine.jobs().isEmpty()};
}

QList<SourceTaskGroup> QueueController::sourceGroups(const QString &promptTitle) const
{
    // Groups are rebuilt from the engine's images and jobs on every call; nothing is cached here.
    return QueueProjection::sourceGroups(m_engine.images(), m_engine.jobs(),
                                         QueueProjection::trimmedSearch(m_state.queueSearch), promptTitle);
}

void QueueController::setSelectionMode(bool on)
{
    m_state.selectionMode = on;
    // The mode is stored first, then the selection is recomputed from the old selection and the
    // new mode.
    m_state.selectedQueuePaths = QueueSelection::afterModeChange(m_state.selectedQueuePaths, on);
}

void QueueController::toggleSelection(const QString &path)
{
    // Standardizing makes two spellings of one file toggle the same entry in the set.
    m_state.selectedQueuePaths = QueueSelection::toggled(m_state.selectedQueuePaths, standardizedQueuePath(path));
}

void QueueController::selectAll(const QSet<QString> &visible)
{
    m_state.selectedQueuePaths = QueueSelection::selectAll(m_state.selectedQueuePaths, visible);
}

void QueueController::invertSelection(const QSet<QString> &visible)
{
    m_state.selectedQueuePaths = QueueSelection::invert(m_state.selectedQueuePaths, visible);
}

void QueueController::excludeSelected(const QSet<QString> &visible)
{
    if (m_engine.isRunning())
        return;
    // The engine receives the removal only through the callback, with the paths that
    // QueueSelection picks from the selection and the visible set.
    QueueSelection::excludeSelected(m_state.selectedQueuePaths, visible,
                                    [this](const QSet<QString> &paths) { m_engine.removeSources(paths); });
}

void QueueController::regenerateSelected(const QSet<QString> &visible)
{
    if (m_engine.isRunning() || m_engine.isFreeMode())
        return;
    QueueSelection::regenerateSelected(m_state.selectedQueuePaths, visible, [this](const QSet<QString> &paths) {
        m_engine.regenerateSources(paths, std::nullopt);
    });
}

void QueueController::toggleRootSelection(const QueueRootGroup &root)
{
    m_state.selectedQueuePaths = QueueSelection::toggleRoot(m_state.selectedQueuePaths, root.images);
}

void QueueController::clearBatch()
{
    // Selection and search are cleared only after the engine has cleared, so no paths of the old
    // batch stay selected and no old search narrows the next one.
    if (m_engine.isRunning())
        return;
    m_engine.clearBatch();
    m_state.selectedQueuePaths.clear();
    m_state.queueSearch.clear();
}

void QueueController::rescan()
{
    if (!m_engine.isRunning())
        m_engine.rebuildSources(false);
}

void QueueController::removeRoot(const QString &root)
{
    if (m_engine.isRunning())
        return;
    // The same standardized path is the engine's URL and the key in collapsedRoots, so the removed
    // root leaves no collapsed entry behind.
    const QString path = standardizedQueuePath(root);
    m_engine.removeRoot(QUrl::fromLocalFile(path));
    m_state.collapsedRoots.remove(path);
}

void QueueController::toggleRootCollapsed(const QString &root)
{
    const QString path = standardizedQueuePath(root);
    // QSet::remove returns true when the path was there, so one call either expands or collapses.
    if (!m_state.collapsedRoots.remove(path))
        m_state.collapsedRoots.insert(path);
}

void QueueController::openRootFolder(const QString &root)
{
    // The desktop actions get every queue root along with the clicked one.
    QStringList roots;
    for (const QueueRootInput &input : m_engine.queueRoots())
        roots.append(input.root);
    m_desktop.openRootFolder(root, roots);
}

void QueueController::rowClicked(const QString &sourcePath)
{
    // The prompt-only row stands for no file, so it selects nothing.
    if (sourcePath != ImageJob::promptOnlySourcePath)
        m_engine.selectSource(QUrl::fromLocalFile(standardizedQueuePath(sourcePath)));
}

void QueueController::removeSource(const QString &sourcePath)
{
    if (!m_engine.isRunning())
        m_engine.removeSources({standardizedQueuePath(sourcePath)});
}

void QueueController::regenerateSource(const QString &sourcePath)
{
    if (!m_engine.isRunning() && !m_engine.isFreeMode())
        m_engine.regenerateSources({standardizedQueuePath(sourcePath)}, std::nullopt);
}

void QueueController::revealSource(const QString &sourcePath)
{
    m_desktop.revealSource(sourcePath, m_engine.images());
}

void QueueController::cardOpened(const SourceTaskGroup &group, std::optional<QString> &previewSelection)
{
    // The effect's three parts act independently; a card can select a source, toggle its selection
    // and open a preview at once.
    const QueueOpenEffect effect = QueueTaskPresentation::cardOpen(group, m_state.selectionMode);
    if (effect.selectSource)
        m_engine.selectSource(QUrl::fromLocalFile(*effect.selectSource));
    if (effect.toggleSelection)
        toggleSelection(group.sourcePath);
    // The preview selection is only overwritten when the effect names a path; otherwise it keeps
    // its value.
    if (effect.previewSourcePath)
        previewSelection = effect.previewSourcePath;
}

void QueueController::emptyStateClicked()
{
    if (QueuePanelRules::panelEmptyState(workspace()).opensChooser)
        m_engine.chooseItems();
}

void QueueController::addClicked()
{
    if (QueuePanelRules::addEnabled(workspace()))
        m_engine.chooseItems();
}

void QueueController::dragOver(bool over)
{
    m_state.queueDropTargeted = QueuePanelRules::dropTargeted(workspace(), over);
}

bool QueueController::drop(const QList<QUrl> &urls)
{
    // The drop highlight ends before the rules decide, so it is gone even when the drop is
    // refused; the result is whatever loadItems reports through acceptDrop.
    m_state.queueDropTargeted = false;
    return QueuePanelRules::acceptDrop(workspace(), urls,
                                       [this](const QList<QUrl> &files) { return m_engine.loadItems(files); });
}

} // namespace lumerant
