import QtQuick
import QtQuick.Layouts
import Lumerant.Design

Item {
    Layout.fillWidth: true
    implicitHeight: 5

    Rectangle {
        y: 2
        width: parent.width
        height: 1
        color: DesignRules.withAlpha(Theme.colors.label, 0.16)
    }
}
