import QtQuick
import Lumerant.Design

// A page with a header above a fixed-width sidebar column and a flexible detail column, in a
// centred page column of at most 1280 points. The slots are components.
Item {
    id: root

    property real verticalSpacing: 16
    property real columnSpacing: 16
    property real topInset: 20
    property Component header
    property Component sidebar
    property Component detail

    readonly property real pageWidth: DesignRules.pageWidth(width)
    readonly property real sidebarWidth: DesignRules.twoColumnSidebarWidth(pageWidth)

    objectName: "twoColumnPage"

    Column {
        id: column
        objectName: "pageColumn"
        x: (root.width - width) / 2
        y: root.topInset
        width: root.pageWidth
        height: root.height - 2 * root.topInset
        spacing: root.verticalSpacing

        Loader {
            id: headerLoader
            objectName: "pageHeaderSlot"
            width: parent.width
            sourceComponent: root.header
        }

        Row {
            width: parent.width
            height: Math.max(0, column.height - headerLoader.height - column.spacing)
            spacing: root.columnSpacing

            Loader {
                objectName: "pageSidebar"
                width: root.sidebarWidth
                height: parent.height
                sourceComponent: root.sidebar
            }

            Loader {
                objectName: "pageDetail"
                width: Math.max(0, parent.width - root.sidebarWidth - root.columnSpacing)
                height: parent.height
                sourceComponent: root.detail
            }
        }
    }
}
