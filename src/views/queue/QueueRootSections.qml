import QtQuick
import QtQuick.Controls
import Lumerant.Design
import Lumerant.Views

// The job list by input root folder: each root's header, then its task rows unless it is folded.
ListView {
    required property QueueViewModel queue

    objectName: "queueRootSections"
    clip: true
    reuseItems: true
    spacing: 2
    topMargin: 2
    bottomMargin: 2
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOff }
    model: queue.sections
    delegate: QueueSectionEntry {
        width: ListView.view.width
        // Through the view, typed: Qt 6.4's linter cannot follow an id into a delegate.
        queue: (ListView.view as QueueRootSections).queue
        // Scrolling reuses rows instead of making new ones; a row waiting in the pool is only
        // culled, so it is hidden outright until it shows another entry.
        ListView.onPooled: visible = false
        ListView.onReused: visible = true
    }
}
