import QtQuick
import Lumerant.Design

// One content column of at most 1280 points, centred and hung from the top. The content is an
// item made by the file that declares it, so it sees that file's ids; it takes the column's width
// and keeps its own height.
Item {
    id: root

    property real topInset: 20
    property Item content

    readonly property real pageWidth: DesignRules.pageWidth(width)

    objectName: "singleColumnPage"
    implicitHeight: slot.height + 2 * topInset

    Item {
        id: slot
        objectName: "pageContent"
        x: (root.width - width) / 2
        y: root.topInset
        width: root.pageWidth
        height: root.content ? root.content.height : 0
        children: root.content ? [root.content] : []
    }

    Binding {
        when: root.content !== null
        target: root.content
        property: "width"
        value: slot.width
    }
}
