import QtQuick
import QtQuick.Controls
import Lumerant.Design

// The settings switch. Checkable, so that a screen reader says whether it is on (Qt reads a
// checkable button as a check box). The owner holds the setting: a press asks it through
// `switched`, and the button's own toggle goes back to following `isOn`.
AbstractButton {
    id: root

    property bool isOn
    property string accessibilityLabel
    signal switched(bool on)

    implicitWidth: 48
    implicitHeight: 28
    focusPolicy: Qt.StrongFocus
    checkable: true
    checked: isOn
    onToggled: checked = Qt.binding(() => root.isOn)
    onClicked: root.switched(!root.isOn)

    Accessible.name: accessibilityLabel

    background: null
    contentItem: Item {
        Rectangle {
            objectName: "switchTrack"
            anchors.fill: parent
            radius: height / 2
            color: root.isOn ? Theme.colors.coral : Theme.colors.controlBackground
            border.width: 1.25
            border.color: root.isOn ? DesignRules.withAlpha(Theme.colors.coral, 0.82) : DesignRules.withAlpha(Theme.colors.label, 0.3)
            Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.InOutQuad } }
        }

        SymbolIcon {
            x: 7
            anchors.verticalCenter: parent.verticalCenter
            name: "checkmark"
            pixelSize: 9
            color: "white"
            opacity: root.isOn ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.InOutQuad } }
        }

        SymbolIcon {
            x: parent.width - 7 - width
            anchors.verticalCenter: parent.verticalCenter
            name: "minus"
            pixelSize: 9
            color: DesignRules.withAlpha(Theme.colors.label, 0.68)
            opacity: root.isOn ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.InOutQuad } }
        }

        Rectangle {
            objectName: "switchKnob"
            width: 22
            height: 22
            radius: 11
            anchors.verticalCenter: parent.verticalCenter
            x: (parent.width - width) / 2 + (root.isOn ? 10 : -10)
            color: Theme.colors.switchKnob
            border.color: DesignRules.withAlpha("black", 0.18)
            Behavior on x { NumberAnimation { duration: 160; easing.type: Easing.InOutQuad } }
        }
    }
}
