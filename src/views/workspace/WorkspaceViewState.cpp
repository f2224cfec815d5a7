/*
 * Implements the setters and compound operations of a workspace page's view state. Every setter
 * goes through store, which writes only when the value differs, so each change signal fires once
 * per real change and never on a repeated write. Operations that touch several properties
 * (selection mode, clearing a batch, removing or folding a root) build each new value first and
 * then route it through the same setters. QML bindings therefore see one notification per property
 * that actually changed.
 */
#include "views/workspace/WorkspaceViewState.h"

#include "views/queue/QueueSelection.h"

namespace lumerant {
namespace {

// Returns whether the member changed; an equal value leaves it untouched so the caller emits
// nothing, e.g. setting index 3 twice emits once.
template <typename T>
bool store(T &member, T value)
{
    if (member == value)
        return false;
    member = std::move(value);
    return true;
}

// QSet has no stable iteration order, so the QML-facing lists are sorted to give the same order
// for the same contents.
QStringList sortedList(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

} // namespace

WorkspaceViewState::WorkspaceViewState(QObject *parent)
    : QObject(parent)
{
}

QStringList WorkspaceViewState::collapsedRootList() const
{
    return sortedList(m_collapsedRoots);
}

QStringList WorkspaceViewState::selectedQueuePathList() const
{
    return sortedList(m_selectedQueuePaths);
}

void WorkspaceViewState::setSelectedResultIndex(int index)
{
    if (store(m_selectedResultIndex, index))
        Q_EMIT selectedResultIndexChanged();
}

void WorkspaceViewState::setQueueToolsCollapsed(bool collapsed)
{
    if (store(m_queueToolsCollapsed, collapsed))
        Q_EMIT queueToolsCollapsedChanged();
}

void WorkspaceViewState::setSelectionMode(bool on)
{
    // The selection is recomputed before the mode is stored, so selectedQueuePathsChanged fires
    // before selectionModeChanged; QueueSelection::afterModeChange decides what remains.
    setSelectedQueuePaths(QueueSelection::afterModeChange(m_selectedQueuePaths, on));
    if (store(m_selectionMode, on))
        Q_EMIT selectionModeChanged();
}

void WorkspaceViewState::setSelectedQueuePaths(QSet<QString> paths)
{
    if (store(m_selectedQueuePaths, std::move(paths)))
        Q_EMIT selectedQueuePathsChanged();
}

void WorkspaceViewState::setQueueDropTargeted(bool targeted)
{
    if (store(m_queueDropTargeted, targeted))
        Q_EMIT queueDropTargetedChanged();
}

void WorkspaceViewState::setQueueSearch(const QString &search)
{
    if (store(m_queueSearch, search))
        Q_EMIT queueSearchChanged();
}

void WorkspaceViewState::setQueuePresentation(QueuePresentation presentation)
{
    if (store(m_queuePresentation, presentation))
        Q_EMIT queuePresentationChanged();
}

void WorkspaceViewState::setGalleryPresentation(bool gallery)
{
    // Maps the bool onto the enum so both properties rest on one stored value: true gives gallery,
    // false gives list.
    setQueuePresentation(gallery ? QueuePresentation::gallery : QueuePresentation::list);
}

void WorkspaceViewState::setQueueGalleryPresented(bool presented)
{
    if (store(m_isQueueGalleryPresented, presented))
        Q_EMIT isQueueGalleryPresentedChanged();
}

void WorkspaceViewState::setQueuePreviewSelection(std::optional<QString> sourcePath)
{
    if (store(m_queuePreviewSelection, std::move(sourcePath)))
        Q_EMIT queuePreviewSelectionChanged();
}

void WorkspaceViewState::setPromptEditorFocused(bool focused)
{
    if (store(m_promptEditorFocused, focused))
        Q_EMIT promptEditorFocusedChanged();
}

void WorkspaceViewState::setSourceWorkspaceFocused(bool focused)
{
    if (store(m_sourceWorkspaceFocused, focused))
        Q_EMIT sourceWorkspaceFocusedChanged();
}

void WorkspaceViewState::clearBatch(const std::function<void()> &clearEngine)
{
    // The engine is cleared first, then selection and search; each of those emits only if it was
    // not already empty.
    clearEngine();
    setSelectedQueuePaths({});
    setQueueSearch({});
}

void WorkspaceViewState::removeRoot(const QString &root, const std::function<void()> &removeFromEngine)
{
    removeFromEngine();
    // Works on a copy so setCollapsedRoots can compare old and new; removing a root that was never
    // collapsed leaves the set equal and emits nothing.
    QSet<QString> roots = m_collapsedRoots;
    roots.remove(root);
    setCollapsedRoots(std::move(roots));
}

void WorkspaceViewState::toggleRootCollapsed(const QString &root)
{
    QSet<QString> roots = m_collapsedRoots;
    // QSet::remove reports whether the root was present, so one call both tests and unfolds; an
    // absent root is inserted instead.
    if (!roots.remove(root))
        roots.insert(root);
    setCollapsedRoots(std::move(roots));
}

void WorkspaceViewState::setCollapsedRoots(QSet<QString> roots)
{
    if (store(m_collapsedRoots, std::move(roots)))
        Q_EMIT collapsedRootsChanged();
}

} // namespace lumerant
