#pragma once

#include <optional>

#include <QSet>
#include <QString>

#include "views/QueueProjection.h"

namespace lumerant {

// The workspace's view state that the queue reads and writes; it lives as long as the workspace
// page and is never stored. The gallery sheet shares the search, the selection mode and the
// selected paths, and owns only its own preview selection.
struct QueueViewState
{
    bool queueToolsCollapsed = false;
    QSet<QString> collapsedRoots;
    bool selectionMode = false;
    QSet<QString> selectedQueuePaths;
    bool queueDropTargeted = false;
    QString queueSearch;
    QueuePresentation queuePresentation = QueuePresentation::list;
    bool isQueueGalleryPresented = false;
    // The source path of the task whose preview sheet is open.
    std::optional<QString> queuePreviewSelection;
};

} // namespace lumerant
