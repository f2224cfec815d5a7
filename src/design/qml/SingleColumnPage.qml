import QtQuick
import Lumerant.Design

// One content column of at most 1280 points, centred and hung from the top.
Item {
    id: root

    property real topInset: 20
    property Component content

    readonly property real pageWidth: DesignRules.pageWidth(width)

    objectName: "singleColumnPage"
    implicitHeight: loader.height + 2 * topInset

    Loader {
        id: loader
        objectName: "pageContent"
        x: (root.width - width) / 2
        y: root.topInset
        width: root.pageWidth
        sourceComponent: root.content
    }
}
