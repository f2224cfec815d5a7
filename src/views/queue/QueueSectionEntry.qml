import QtQuick
import Lumerant.Design
import Lumerant.Views

// One entry of the root sections: a root folder's header or one of its task rows, by the row's
// kind. The header or row reads the entry through its parent, this loader, typed: Qt 6.4's linter
// cannot follow the file's id into a component.
Loader {
    required property QueueViewModel queue
    required property int kind
    required property string sourcePath
    required property string rootPath
    required property bool isPromptOnly
    required property string title
    required property int imageCount
    required property string status
    required property int doneCount
    required property int expectedCount
    required property int failureCount
    required property list<string> errorLines
    required property url sourceUrl
    required property bool selected
    required property bool highlighted
    required property bool collapsed
    required property string position
    // Whether Tab stops at the header or row: the list's current entry.
    property bool tabStop: true

    sourceComponent: kind === QueueListModel.RootHeader ? headerComponent : rowComponent

    Component {
        id: headerComponent
        QueueRootHeader {
            readonly property QueueSectionEntry entry: parent as QueueSectionEntry
            focus: true
            tabStop: entry.tabStop
            queue: entry.queue
            rootPath: entry.rootPath
            title: entry.title
            imageCount: entry.imageCount
            selected: entry.selected
            collapsed: entry.collapsed
            position: entry.position
        }
    }

    Component {
        id: rowComponent
        // Sized from the row at once, so a new list never lays out empty rows.
        FocusScope {
            id: rowItem
            readonly property QueueSectionEntry entry: parent as QueueSectionEntry
            focus: true
            implicitHeight: sourceRow.implicitHeight + 1
            QueueSourceRow {
                id: sourceRow
                width: rowItem.entry.width
                queue: rowItem.entry.queue
                sourcePath: rowItem.entry.sourcePath
                isPromptOnly: rowItem.entry.isPromptOnly
                title: rowItem.entry.title
                status: rowItem.entry.status
                doneCount: rowItem.entry.doneCount
                expectedCount: rowItem.entry.expectedCount
                failureCount: rowItem.entry.failureCount
                errorLines: rowItem.entry.errorLines
                sourceUrl: rowItem.entry.sourceUrl
                selected: rowItem.entry.selected
                highlighted: rowItem.entry.highlighted
                position: rowItem.entry.position
                focus: true
                tabStop: rowItem.entry.tabStop
            }
            Rectangle {
                anchors.bottom: parent.bottom
                x: rowItem.entry.queue.thumbSize + 28
                width: rowItem.entry.width - x
                height: 1
                color: Theme.colors.separator
            }
        }
    }
}
