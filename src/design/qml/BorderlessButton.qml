import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant
import Lumerant.Design

// A button without a face: a symbol in the accent colour and a text in the label colour (coral
// text would be too faint to read on the cards of either appearance).
Button {
    id: control

    property string symbol

    objectName: "borderlessButton"
    padding: 2
    font: Theme.fonts.body

    contentItem: RowLayout {
        spacing: 5
        opacity: control.enabled ? 1 : 0.45

        SymbolIcon {
            visible: control.symbol.length > 0
            name: control.symbol
            color: Theme.colors.coral
            pixelSize: control.font.pixelSize
        }

        Text {
            objectName: "borderlessButtonText"
            Layout.fillWidth: true
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.down ? Theme.colors.secondaryLabel : Theme.colors.label
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
        }
    }

    background: Rectangle {
        radius: 5
        color: control.hovered && control.enabled ? DesignRules.withAlpha(Theme.colors.label, 0.06) : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.colors.coral
    }
}
