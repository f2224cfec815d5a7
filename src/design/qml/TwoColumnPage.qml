import QtQuick
import Lumerant.Design

// A page with a header above a fixed-width sidebar column and a flexible detail column, in a
// centred page column of at most 1280 points. The slots take items, which the page places: made
// by the file that declares them, they see that file's ids and properties.
Item {
    id: root

    property real verticalSpacing: 16
    property real columnSpacing: 16
    property real topInset: 20
    // Takes the header slot's width and keeps its own height.
    property Item header
    // Fill their columns.
    property Item sidebar
    property Item detail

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

        Item {
            id: headerSlot
            objectName: "pageHeaderSlot"
            width: parent.width
            height: root.header ? root.header.height : 0
            children: root.header ? [root.header] : []
        }

        Row {
            width: parent.width
            height: Math.max(0, column.height - headerSlot.height - column.spacing)
            spacing: root.columnSpacing

            Item {
                id: sidebarSlot
                objectName: "pageSidebar"
                width: root.sidebarWidth
                height: parent.height
                children: root.sidebar ? [root.sidebar] : []
            }

            Item {
                id: detailSlot
                objectName: "pageDetail"
                width: Math.max(0, parent.width - root.sidebarWidth - root.columnSpacing)
                height: parent.height
                children: root.detail ? [root.detail] : []
            }
        }
    }

    Binding {
        when: root.header !== null
        target: root.header
        property: "width"
        value: headerSlot.width
    }
    Binding {
        when: root.sidebar !== null
        target: root.sidebar
        property: "width"
        value: sidebarSlot.width
    }
    Binding {
        when: root.sidebar !== null
        target: root.sidebar
        property: "height"
        value: sidebarSlot.height
    }
    Binding {
        when: root.detail !== null
        target: root.detail
        property: "width"
        value: detailSlot.width
    }
    Binding {
        when: root.detail !== null
        target: root.detail
        property: "height"
        value: detailSlot.height
    }
}
