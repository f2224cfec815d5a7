import QtQuick
import QtQuick.Controls
import Lumerant.Design

// The bordered push button of the screens (settings rows, data actions, retries): its face, text
// and optional symbol come from the theme, so it reads the same in both appearances.
Button {
    id: control

    property string symbol
    // A destructive action marks its symbol in red; the text keeps the label colour to stay legible.
    property bool destructive
    readonly property color foreground: Theme.colors.label

    objectName: "borderedButton"
    leftPadding: 12
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5
    implicitHeight: Math.max(28, implicitContentHeight + topPadding + bottomPadding)
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    font: Theme.fonts.body

    // Laid out by hand: the natural width comes from the unwrapped text, and a narrower button
    // wraps the text instead of cutting it.
    contentItem: Item {
        id: face

        readonly property real symbolSpace: symbolIcon.visible ? symbolIcon.implicitWidth + 6 : 0
        readonly property real textWidth: label.width

        implicitWidth: symbolSpace + label.naturalWidth
        implicitHeight: Math.max(symbolIcon.implicitHeight, label.implicitHeight)
        opacity: control.enabled ? 1 : 0.45

        SymbolIcon {
            id: symbolIcon
            x: (face.width - face.symbolSpace - face.textWidth) / 2
            anchors.verticalCenter: parent.verticalCenter
            visible: control.symbol.length > 0
            name: control.symbol
            color: control.destructive ? Theme.colors.red : control.foreground
            pixelSize: control.font.pixelSize
        }

        WrappingText {
            id: label
            objectName: "borderedButtonText"
            x: symbolIcon.x + face.symbolSpace
            maximumWidth: face.width - face.symbolSpace
            anchors.verticalCenter: parent.verticalCenter
            text: DesignRules.unbrokenWords(control.text)
            textFormat: Text.PlainText
            font: control.font
            color: control.foreground
            horizontalAlignment: Text.AlignHCenter
        }
    }

    background: BorderedFace {
        objectName: "borderedButtonFace"
        button: control
    }
}
