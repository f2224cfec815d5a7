import QtQuick
import Lumerant.Design

// A toolbar setting at a density: with its symbol on a tinted tile in the regular row, the bare
// control in the denser rows; its title is the hover tip in every row.
Item {
    id: root

    property string density: "regular"
    property ToolbarSetting setting

    readonly property bool regular: density === "regular"
    // What the control asks for to show its value whole; the toolbar gives it that where it has room.
    readonly property real contentWidth: control.implicitWidth

    implicitWidth: setting ? (regular ? setting.regularWidth : setting.condensedWidth) : 0
    implicitHeight: 30

    Rectangle {
        anchors.fill: parent
        visible: root.regular
        radius: 9
        color: DesignRules.withAlpha(Theme.colors.label, 0.055 / 0.85)
        border.width: 1
        border.color: DesignRules.withAlpha(Theme.colors.label, 0.08 / 0.85)
    }

    Row {
        anchors.centerIn: parent
        spacing: 4

        SymbolIcon {
            width: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: root.regular
            name: root.setting ? root.setting.systemImage : ""
            color: Theme.colors.label
            pixelSize: Theme.fonts.caption.pixelSize
            Accessible.ignored: true
        }

        Loader {
            id: control
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.width - DesignRules.toolbarSettingChrome(root.density))
            sourceComponent: root.setting ? root.setting.control : null
        }
    }

    HoverTip {
        text: root.setting ? root.setting.title : ""
    }
}
