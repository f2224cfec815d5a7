import QtQuick
import QtQuick.Controls
import Lumerant.Design

// The bordered buttons of the account sheet and the credits page: a symbol and a text on a light
// rounded field, or on the tint when prominent.
AbstractButton {
    id: control

    property string symbol
    property bool prominent
    property bool destructive
    property color tint: Theme.colors.coral
    readonly property color ink: prominent ? "white" : destructive ? Theme.colors.red : Theme.colors.label

    implicitHeight: Math.max(28, row.implicitHeight + 10)
    implicitWidth: row.implicitWidth + 24
    opacity: enabled ? 1 : 0.45
    focusPolicy: Qt.TabFocus
    Accessible.name: text

    background: Rectangle {
        radius: 8
        color: control.prominent ? control.tint
                                 : DesignRules.withAlpha(Theme.colors.label, control.down ? 0.12 : 0.06)
        border.width: control.prominent ? 0 : 1
        border.color: DesignRules.withAlpha(Theme.colors.label, 0.12)
    }

    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbol.length > 0
                name: control.symbol
                color: control.ink
                pixelSize: Theme.fonts.callout.pixelSize
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                font.family: Theme.fonts.callout.family
                font.pixelSize: Theme.fonts.callout.pixelSize
                font.weight: control.prominent ? Font.DemiBold : Font.Normal
                color: control.ink
            }
        }
    }
}
