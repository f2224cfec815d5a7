import QtQuick
import Lumerant.Design

// Turns its content into a card: a translucent rounded panel, a hairline outline and a soft drop
// shadow that follows the colour scheme. Adds no padding: the content decides the size.
Item {
    id: root

    property real cornerRadius: 16
    property real shadowRadius: 12
    // Absent (undefined) selects the scheme's default outline.
    property var strokeColor
    default property alias content: contentHolder.data

    readonly property var look: DesignRules.cardSurface(shadowRadius, Theme.dark)

    implicitWidth: contentHolder.childrenRect.width
    implicitHeight: contentHolder.childrenRect.height

    CardShadowPainter {
        id: shadow
        objectName: "cardShadow"
        anchors.fill: parent
        anchors.margins: -margin
        cornerRadius: root.cornerRadius
        shadowRadius: root.look.blur
        shadowOffsetY: root.look.offsetY
        shadowColor: Qt.rgba(0, 0, 0, root.look.opacity)
        fillColor: Theme.dark ? Qt.rgba(0.16, 0.155, 0.15, 0.78) : Qt.rgba(1, 1, 1, 0.72)
    }

    Item {
        id: contentHolder
        anchors.fill: parent
    }

    Rectangle {
        objectName: "cardStroke"
        anchors.fill: parent
        radius: root.cornerRadius
        color: "transparent"
        border.width: 1
        border.color: root.strokeColor !== undefined ? root.strokeColor
                                                     : (Theme.dark ? Qt.rgba(1, 1, 1, root.look.strokeOpacity)
                                                                   : Qt.rgba(0, 0, 0, root.look.strokeOpacity))
    }
}
