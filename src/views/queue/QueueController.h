#pragma once

#include <QList>
#include <QUrl>

#include "model/GenerationOptions.h"
#include "views/queue/QueueDesktopActions.h"
#include "views/queue/QueueEngine.h"
#include "views/queue/QueuePanelRules.h"
#include "views/workspace/WorkspaceViewState.h"

namespace lumerant {

// The queue's actions, each in the order its control runs it: the engine operation and the
// changes to the workspace's view state. Controls that are disabled during a run do nothing then,
// so a late click cannot change the view state of an operation the engine ignored.
class QueueController
{
public:
    QueueController(QueueEngine &engine, WorkspaceViewState &state, const QueueDesktopActions &desktop,
                    LumerantWorkflow workflow);

    QueueWorkspaceState workspace() const;
    // The tasks the user sees now: the projection over the trimmed search.
    QList<SourceTaskGroup> sourceGroups(const QString &promptTitle) const;

    void setSelectionMode(bool on);
    void toggleSelection(const QString &path);
    void selectAll(const QSet<QString> &visible);
    void invertSelection(const QSet<QString> &visible);
    void excludeSelected(const QSet<QString> &visible);
    void regenerateSelected(const QSet<QString> &visible);
    void toggleRootSelection(const QueueRootGroup &root);

    void clearBatch();
    void rescan();
    void removeRoot(const QString &root);
    void toggleRootCollapsed(const QString &root);
    void openRootFolder(const QString &root);

    void rowClicked(const QString &sourcePath);
    void removeSource(const QString &sourcePath);
    void regenerateSource(const QString &sourcePath);
    void revealSource(const QString &sourcePath);
    // The gallery sheet passes its own preview selection; the workspace's panel uses the other
    // overload, which opens the workspace's preview sheet.
    void cardOpened(const SourceTaskGroup &group, std::optional<QString> &previewSelection);
    void cardOpened(const SourceTaskGroup &group);
    void emptyStateClicked();
    void addClicked();

    void dragOver(bool over);
    bool drop(const QList<QUrl> &urls);

private:
    QueueEngine &m_engine;
    WorkspaceViewState &m_state;
    const QueueDesktopActions &m_desktop;
    LumerantWorkflow m_workflow;
};

} // namespace lumerant
