import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A button without a face: a symbol in the accent colour and a text in the label colour (coral
// text would be too faint to read on the cards of either appearance).
Button {
    id: control

    property string symbol

    objectName: "borderlessButton"
    padding: 2
    font: Theme.fonts.body

    // Laid out by hand, like the bordered button: the natural width is the unwrapped text's, and a
    // narrower button wraps the text.
    contentItem: Item {
        id: face

        readonly property real symbolSpace: symbolIcon.visible ? symbolIcon.implicitWidth + 5 : 0

        implicitWidth: symbolSpace + label.naturalWidth
        implicitHeight: Math.max(symbolIcon.implicitHeight, label.implicitHeight)
        opacity: control.enabled ? 1 : 0.45

        SymbolIcon {
            id: symbolIcon
            anchors.verticalCenter: parent.verticalCenter
            visible: control.symbol.length > 0
            name: control.symbol
            color: Theme.colors.coral
            pixelSize: control.font.pixelSize
        }

        WrappingText {
            id: label
            objectName: "borderlessButtonText"
            x: face.symbolSpace
            maximumWidth: face.width - face.symbolSpace
            anchors.verticalCenter: parent.verticalCenter
            text: DesignRules.unbrokenWords(control.text)
            textFormat: Text.PlainText
            font: control.font
            color: control.down ? Theme.colors.secondaryLabel : Theme.colors.label
        }
    }

    background: Rectangle {
        radius: 5
        color: control.hovered && control.enabled ? DesignRules.withAlpha(Theme.colors.label, 0.06) : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: Theme.colors.coral
    }
}
