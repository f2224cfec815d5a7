import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design

// The adaptive frame of a creation screen: the toolbar on top, a scrolling main column (preview
// and three working panels) and the task queue as a fixed column on the right. Slots are
// components; the preview's root gets `grantedHeight` set to the height it may use.
Item {
    id: root

    property real contentWidth: width
    property Component header
    property Component preview
    property Component editor
    property Component context
    property Component options
    property Component queue

    readonly property real workWidth: Math.max(work.width, 0)
    readonly property real workHeight: Math.max(work.height, 0)
    readonly property real queueWidth: DesignRules.queueWidth(workWidth)
    readonly property real mainWidth: DesignRules.mainColumnWidth(workWidth)
    readonly property bool sideBySide: DesignRules.panelsSideBySide(mainWidth)
    readonly property var panelWidths: DesignRules.panelWidths(mainWidth)
    // Implicit heights only: the panels' own heights follow the preview, so the preview never reads them.
    readonly property real wideRowContentHeight: Math.max(editorWide.implicitHeight, contextWide.implicitHeight,
                                                          optionsWide.implicitHeight)
    readonly property real grantedPreviewHeight: DesignRules.previewHeight(workHeight, sideBySide ? wideRowContentHeight
                                                                                              : editorNarrow.implicitHeight,
                                                                           sideBySide)

    objectName: "creationWorkspace"

    component WorkspacePanel: Rectangle {
        property alias sourceComponent: panelLoader.sourceComponent

        radius: 16
        color: Theme.colors.windowBackground
        border.width: 1
        border.color: Theme.colors.separator
        implicitHeight: panelLoader.implicitHeight + 20

        Loader {
            id: panelLoader
            x: 10
            y: 10
            width: parent.width - 20
            height: Math.max(implicitHeight, parent.height - 20)
        }
    }

    ColumnLayout {
        x: (root.width - width) / 2
        y: 8
        width: Math.min(root.contentWidth, root.width)
        height: root.height - 16
        spacing: 8

        Loader {
            objectName: "workspaceHeader"
            Layout.fillWidth: true
            sourceComponent: root.header
        }

        Item {
            id: work
            objectName: "workspaceWorkArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Flickable {
                id: scroller
                objectName: "workspaceMainColumn"
                width: root.mainWidth
                height: parent.height
                contentWidth: width
                contentHeight: mainColumn.height + 14
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }

                Column {
                    id: mainColumn
                    width: root.mainWidth
                    spacing: 12

                    Loader {
                        id: preview
                        objectName: "workspacePreview"
                        sourceComponent: root.preview
                        onLoaded: item.grantedHeight = Qt.binding(() => root.grantedPreviewHeight)
                    }

                    Row {
                        id: panelsWide
                        objectName: "workspacePanelsWide"
                        // A panel whose content needs more makes the row taller rather than drawing
                        // below its frame.
                        readonly property real panelHeight: DesignRules.panelRowHeight(root.workHeight, preview.height + mainColumn.spacing,
                                                                                       root.wideRowContentHeight)
                        visible: root.sideBySide
                        spacing: 10

                        WorkspacePanel {
                            id: editorWide
                            objectName: "workspaceEditor"
                            width: root.panelWidths.editor
                            height: panelsWide.panelHeight
                            sourceComponent: root.sideBySide ? root.editor : null
                        }
                        WorkspacePanel {
                            id: contextWide
                            objectName: "workspaceContext"
                            width: root.panelWidths.context
                            height: panelsWide.panelHeight
                            sourceComponent: root.sideBySide ? root.context : null
                        }
                        WorkspacePanel {
                            id: optionsWide
                            objectName: "workspaceOptions"
                            width: root.panelWidths.options
                            height: panelsWide.panelHeight
                            sourceComponent: root.sideBySide ? root.options : null
                        }
                    }

                    WorkspacePanel {
                        id: editorNarrow
                        objectName: "workspaceEditorNarrow"
                        visible: !root.sideBySide
                        width: root.mainWidth
                        sourceComponent: root.sideBySide ? null : root.editor
                    }

                    Row {
                        objectName: "workspacePanelsNarrow"
                        visible: !root.sideBySide
                        spacing: 10
                        height: DesignRules.panelRowHeight(root.workHeight,
                                                           preview.height + editorNarrow.height + 2 * mainColumn.spacing,
                                                           Math.max(contextNarrow.implicitHeight, optionsNarrow.implicitHeight))

                        WorkspacePanel {
                            id: contextNarrow
                            objectName: "workspaceContextNarrow"
                            width: (root.mainWidth - 10) / 2
                            height: parent.height
                            sourceComponent: root.sideBySide ? null : root.context
                        }
                        WorkspacePanel {
                            id: optionsNarrow
                            objectName: "workspaceOptionsNarrow"
                            width: (root.mainWidth - 10) / 2
                            height: parent.height
                            sourceComponent: root.sideBySide ? null : root.options
                        }
                    }
                }
            }

            Loader {
                objectName: "workspaceQueue"
                x: parent.width - width
                width: root.queueWidth
                height: parent.height
                sourceComponent: root.queue
            }
        }
    }
}
