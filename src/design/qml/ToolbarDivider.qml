import QtQuick
import Lumerant.Design

// The short separator between the toolbar's action groups.
Item {
    implicitWidth: 5
    implicitHeight: 18
    Accessible.ignored: true

    Rectangle {
        anchors.centerIn: parent
        width: 1
        height: 18
        color: Theme.colors.separator
    }
}
