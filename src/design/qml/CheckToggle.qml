import QtQuick
import QtQuick.Controls
import Lumerant.Design

// The check box of the screens: a small rounded box filled with the accent colour and a white
// check mark when on, an outlined box on the control background when off. A long text takes a
// second line rather than being cut.
CheckBox {
    id: control

    objectName: "checkToggle"
    spacing: 7
    font: Theme.fonts.body

    indicator: Rectangle {
        objectName: "checkToggleBox"
        implicitWidth: 16
        implicitHeight: 16
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 4
        opacity: control.enabled ? 1 : 0.45
        color: control.checked ? Theme.colors.coral : Theme.colors.controlBackground
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.colors.coral
                                          : control.checked ? DesignRules.withAlpha(Theme.colors.coral, 0.82)
                                                            : DesignRules.withAlpha(Theme.colors.label, 0.35)

        SymbolIcon {
            anchors.centerIn: parent
            visible: control.checked
            name: "checkmark"
            color: "white"
            pixelSize: 12
        }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: Theme.colors.label
        opacity: control.enabled ? 1 : 0.45
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
    }
}
