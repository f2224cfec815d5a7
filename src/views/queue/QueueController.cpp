/*
 * Turns queue-panel actions into calls on the queue engine and updates to the workspace view
 * state. Paths from the view are standardised before they reach the selection or the engine.
 * Actions that change the batch are refused while the engine runs, and regeneration is also
 * refused in free mode. Whether the empty state, the add button and drops act is left to panel
 * rules, judged on a snapshot that workspace() builds.
 */
#include "views/queue/QueueController.h"

#include "views/queue/QueueSelection.h"
#include "views/queue/QueueTaskPresentation.h"

namespace lumerant {

QueueController::QueueController(QueueEngine &engine, WorkspaceViewState &state, const QueueDesktopActions &desktop,
                                 LumerantWorkflow workflow)
    : m_engine(engine)
    , m_state(state)
    , m_desktop(desktop)
    , m_workflow(workflow)
{
}

QueueWorkspaceState QueueController::workspace() const
{
    // The snapshot is rebuilt from the engine on every call; its last field tells whether any job
    // exists.
    return {m_workflow, m_engine.isFreeMode(), m_engine.isRunning(), m_engine.hasUsableInput(),
            !m_engine.jobs().isEmpty()};
}

QList<SourceTaskGroup> QueueController::sourceGroups(const QString &promptTitle) const
{
    // The search text is trimmed before the grouping.
    return QueueProjection::sourceGroups(m_engine.images(), m_engine.jobs(),
                                         QueueProjection::trimmedSearch(m_state.queueSearch()), promptTitle);
}

void QueueController::setSelectionMode(bool on)
{
    m_state.setSelectionMode(on);
}

void QueueController::toggleSelection(const QString &path)
{
    // The path is standardised so the toggle matches the stored paths however the view spelled it.
    m_state.setSelectedQueuePaths(QueueSelection::toggled(m_state.selectedQueuePaths(), standardizedQueuePath(path)));
}

void QueueController::selectAll(const QSet<QString> &visible)
{
    m_state.setSelectedQueuePaths(QueueSelection::selectAll(m_state.selectedQueuePaths(), visible));
}

void QueueController::invertSelection(const QSet<QString> &visible)
{
    m_state.setSelectedQueuePaths(QueueSelection::invert(m_state.selectedQueuePaths(), visible));
}

void QueueController::excludeSelected(const QSet<QString> &visible)
{
    if (m_engine.isRunning())
        return;
    QSet<QString> selected = m_state.selectedQueuePaths();
    // The selection is edited in place and the engine is reached only through the callback; the
    // state then gets what is left.
    QueueSelection::excludeSelected(selected, visible,
                                    [this](const QSet<QString> &paths) { m_engine.removeSources(paths); });
    m_state.setSelectedQueuePaths(std::move(selected));
}

void QueueController::regenerateSelected(const QSet<QString> &visible)
{
    if (m_engine.isRunning() || m_engine.isFreeMode())
        return;
    QSet<QString> selected = m_state.selectedQueuePaths();
    // The selection is captured by reference, so the callback stores the set that QueueSelection
    // has already edited.
    QueueSelection::regenerateSelected(selected, visible, [this, &selected](const QSet<QString> &paths) {
        // The targets have left the selection before the engine, and whatever it tells, runs.
        m_state.setSelectedQueuePaths(selected);
        m_engine.regenerateSources(paths, std::nullopt);
    });
}

void QueueController::toggleRootSelection(const QueueRootGroup &root)
{
    m_state.setSelectedQueuePaths(QueueSelection::toggleRoot(m_state.selectedQueuePaths(), root.images));
}

void QueueController::clearBatch()
{
    if (m_engine.isRunning())
        return;
    // The engine call is handed to the state as a callback, so the state decides when it runs
    // relative to its own clearing.
    m_state.clearBatch([this] { m_engine.clearBatch(); });
}

void QueueController::rescan()
{
    // A rescan passes false, so it shows no empty alert.
    if (!m_engine.isRunning())
        m_engine.rebuildSources(false);
}

void QueueController::removeRoot(const QString &root)
{
    if (m_engine.isRunning())
        return;
    const QString path = standardizedQueuePath(root);
    // The same standardised path serves the state and the engine's file URL.
    m_state.removeRoot(path, [this, &path] { m_engine.removeRoot(QUrl::fromLocalFile(path)); });
}

void QueueController::toggleRootCollapsed(const QString &root)
{
    m_state.toggleRootCollapsed(standardizedQueuePath(root));
}

void QueueController::openRootFolder(const QString &root)
{
    QStringList roots;
    // The desktop action is given the path of every known root.
    for (const QueueRootInput &input : m_engine.queueRoots())
        roots.append(input.root);
    m_desktop.openRootFolder(root, roots);
}

void QueueController::rowClicked(const QString &sourcePath)
{
    // The prompt-only row has no file, so a click on it selects no source.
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
    // The card rules decide from the group and the selection mode, and each of the three effects
    // is applied on its own.
    const QueueOpenEffect effect = QueueTaskPresentation::cardOpen(group, m_state.selectionMode());
    if (effect.selectSource)
        m_engine.selectSource(QUrl::fromLocalFile(*effect.selectSource));
    if (effect.toggleSelection)
        toggleSelection(group.sourcePath);
    // The preview selection is overwritten only when the effect names a source; otherwise the
    // caller's value stays.
    if (effect.previewSourcePath)
        previewSelection = effect.previewSourcePath;
}

void QueueController::cardOpened(const SourceTaskGroup &group)
{
    // The stored preview selection is read, possibly changed by the other overload, and always
    // written back.
    std::optional<QString> selection = m_state.queuePreviewSelection();
    cardOpened(group, selection);
    m_state.setQueuePreviewSelection(std::move(selection));
}

void QueueController::emptyStateClicked()
{
    // The chooser opens only when the panel rules say the empty state opens it.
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
    m_state.setQueueDropTargeted(QueuePanelRules::dropTargeted(workspace(), over));
}

bool QueueController::drop(const QList<QUrl> &urls)
{
    // The drop highlight is cleared first, whether or not the drop is accepted.
    m_state.setQueueDropTargeted(false);
    // acceptDrop decides whether the files are loaded; loadItems runs only through the callback,
    // and the count it returns goes back to the rules.
    return QueuePanelRules::acceptDrop(workspace(), urls,
                                       [this](const QList<QUrl> &files) { return m_engine.loadItems(files); });
}

} // namespace lumerant
