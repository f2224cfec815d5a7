import QtQuick
import QtQuick.Controls
import Lumerant.Design

// The body of the queue: the gallery grid, the flat list of tasks or the root sections, as the
// model chooses. Every list is a lazy view over the model's rows.
Loader {
    id: root

    required property var queue

    objectName: "jobList"
    sourceComponent: queue.jobListKind === "gallery" ? galleryComponent
                   : queue.jobListKind === "flatList" ? flatComponent : sectionsComponent

    Component {
        id: galleryComponent
        QueueGalleryList {
            queue: root.queue
        }
    }

    Component {
        id: flatComponent
        ListView {
            objectName: "queueFlatList"
            clip: true
            spacing: 2
            reuseItems: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.queue.groups
            delegate: QueueSourceRow {
                width: ListView.view.width
                queue: root.queue
            }
        }
    }

    Component {
        id: sectionsComponent
        ListView {
            objectName: "queueRootSections"
            clip: true
            reuseItems: true
            spacing: 2
            topMargin: 2
            bottomMargin: 2
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOff }
            model: root.queue.sections
            delegate: Loader {
                id: entry

                required property string kind
                required property string sourcePath
                required property string rootPath
                required property bool isPromptOnly
                required property string title
                required property int imageCount
                required property string status
                required property int doneCount
                required property int expectedCount
                required property int failureCount
                required property var errorLines
                required property url sourceUrl
                required property bool selected
                required property bool highlighted
                required property bool collapsed

                width: ListView.view.width
                sourceComponent: kind === "root" ? headerComponent : rowComponent
                // Scrolling reuses rows instead of making new ones; a row waiting in the pool is
                // only culled, so it is hidden outright until it shows another entry.
                ListView.onPooled: visible = false
                ListView.onReused: visible = true

                Component {
                    id: headerComponent
                    QueueRootHeader {
                        queue: root.queue
                        rootPath: entry.rootPath
                        title: entry.title
                        imageCount: entry.imageCount
                        selected: entry.selected
                        collapsed: entry.collapsed
                    }
                }
                Component {
                    id: rowComponent
                    // Sized from the row at once, so a new list never lays out empty rows.
                    Item {
                        implicitHeight: sourceRow.implicitHeight + 1
                        QueueSourceRow {
                            id: sourceRow
                            width: entry.width
                            queue: root.queue
                            sourcePath: entry.sourcePath
                            isPromptOnly: entry.isPromptOnly
                            title: entry.title
                            status: entry.status
                            doneCount: entry.doneCount
                            expectedCount: entry.expectedCount
                            failureCount: entry.failureCount
                            errorLines: entry.errorLines
                            sourceUrl: entry.sourceUrl
                            selected: entry.selected
                            highlighted: entry.highlighted
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            x: root.queue.thumbSize + 28
                            width: entry.width - x
                            height: 1
                            color: Theme.colors.separator
                        }
                    }
                }
            }
        }
    }
}
