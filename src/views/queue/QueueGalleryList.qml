import QtQuick
import QtQuick.Controls
import Lumerant.Design

// The queue panel's gallery: two columns of task cards in a lazy grid.
GridView {
    id: root

    required property var queue
    property int columns: 2
    property real columnSpacing: 8
    property real rowSpacing: 10
    // The panel's cards open the workspace's preview; the gallery sheet's open its own.
    property bool inSheet: false

    objectName: inSheet ? "queueGallerySheetGrid" : "queueGalleryList"
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    leftMargin: 2
    rightMargin: 2
    topMargin: 4
    bottomMargin: 4
    cellWidth: Math.max((width - leftMargin - rightMargin) / columns, 10)
    cellHeight: cellWidth - columnSpacing + 56 + rowSpacing
    model: queue.groups

    delegate: Item {
        id: cell

        required property string sourcePath
        required property bool isPromptOnly
        required property string title
        required property string status
        required property int doneCount
        required property int expectedCount
        required property int failureCount
        required property url previewUrl
        required property bool selected

        width: GridView.view.cellWidth
        height: GridView.view.cellHeight

        QueueGalleryCard {
            x: root.columnSpacing / 2
            width: cell.width - root.columnSpacing
            queue: root.queue
            inSheet: root.inSheet
            sourcePath: cell.sourcePath
            isPromptOnly: cell.isPromptOnly
            title: cell.title
            status: cell.status
            doneCount: cell.doneCount
            expectedCount: cell.expectedCount
            failureCount: cell.failureCount
            previewUrl: cell.previewUrl
            selected: cell.selected
        }
    }
}
