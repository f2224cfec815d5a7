import QtQuick
import QtQuick.Controls
import Lumerant.Design
import Lumerant.Views

// The job list by input root folder: each root's header, then its task rows unless it is folded.
// The keys walk headers and rows alike, so each folder is announced where its rows begin.
QueueRowList {
    objectName: "queueRootSections"
    spacing: 2
    topMargin: 2
    bottomMargin: 2
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOff }
    model: queue.sections
    delegate: QueueSectionEntry {
        required property int index
        // Through the view, typed: Qt 6.4's linter cannot follow an id into a delegate.
        readonly property QueueRootSections list: ListView.view as QueueRootSections

        width: list.width
        queue: list.queue
        tabStop: list.holdsTabStop(index, activeFocus)
        // Where the keys came in (Tab, a click on a button) is where the arrows go on from.
        onActiveFocusChanged: {
            if (activeFocus)
                list.currentIndex = index;
        }
        // Scrolling reuses rows instead of making new ones; a row waiting in the pool is only
        // culled, so it is hidden outright until it shows another entry.
        ListView.onPooled: visible = false
        ListView.onReused: visible = true
    }
}
