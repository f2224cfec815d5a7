import QtQuick
import Lumerant
import Lumerant.Design

// A coral link of a settings row.
Text {
    property string label
    property url url

    anchors.right: parent ? parent.right : undefined
    text: label
    font: Theme.fonts.body
    color: Theme.colors.accentText

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: Qt.openUrlExternally(parent.url)
    }
}
