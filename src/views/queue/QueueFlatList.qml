import QtQuick
import Lumerant.Design
import Lumerant.Views

// The job list without root sections: one row per task.
ListView {
    required property QueueViewModel queue

    objectName: "queueFlatList"
    clip: true
    spacing: 2
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    model: queue.groups
    delegate: QueueSourceRow {
        width: ListView.view.width
        // Through the view, typed: Qt 6.4's linter cannot follow an id into a delegate.
        queue: (ListView.view as QueueFlatList).queue
        // A row waiting in the pool is only culled: hidden outright, its thumbnail's load is
        // dropped until it shows another task.
        ListView.onPooled: visible = false
        ListView.onReused: visible = true
    }
}
