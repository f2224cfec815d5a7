import QtQuick
import Lumerant.Design

// A coral link of a settings row; the page opens its address. Read as a link that can be pressed.
Text {
    property string label
    signal clicked

    anchors.right: parent ? parent.right : undefined
    text: label
    Accessible.role: Accessible.Link
    Accessible.name: label
    Accessible.onPressAction: clicked()
    font: Theme.fonts.body
    color: Theme.colors.accentText

    PressArea {
        Accessible.name: parent.text
        onClicked: parent.clicked()
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
