import QtQuick
import Lumerant.Design
import Lumerant.Views

// The job list without root sections: one row per task.
QueueRowList {
    objectName: "queueFlatList"
    spacing: 2
    model: queue.groups
    delegate: QueueSourceRow {
        required property int index
        // Through the view, typed: Qt 6.4's linter cannot follow an id into a delegate.
        readonly property QueueFlatList list: ListView.view as QueueFlatList

        width: list.width
        queue: list.queue
        tabStop: list.holdsTabStop(index, activeFocus)
        // Where the keys came in (Tab, a click on a button) is where the arrows go on from.
        onActiveFocusChanged: {
            if (activeFocus)
                list.currentIndex = index;
        }
        // A row waiting in the pool is only culled: hidden outright, its thumbnail's load is
        // dropped until it shows another task.
        ListView.onPooled: visible = false
        ListView.onReused: visible = true
    }
}
