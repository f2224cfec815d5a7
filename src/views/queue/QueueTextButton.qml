import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A bordered text button of the queue, optionally with a symbol; `prominent` fills it with the
// accent colour, `destructive` tints it red.
AbstractButton {
    id: root

    property string symbol
    property bool prominent: false
    property bool destructive: false
    property bool large: false
    // A prominent label is at least callout-sized: white on coral reads only as a bold label.
    property font labelFont: large ? Theme.fonts.body : prominent ? Theme.fonts.callout : Theme.fonts.caption

    readonly property color ink: prominent ? Theme.colors.white : destructive ? Theme.colors.failureText : Theme.colors.label
    readonly property real padding_: large ? 24 : 14
    readonly property real symbolWidth: symbol.length > 0 ? glyph.implicitWidth + 5 : 0

    implicitHeight: large ? 32 : 24
    implicitWidth: label.implicitWidth + symbolWidth + padding_
    opacity: enabled ? 1 : 0.4
    Accessible.name: text
    Accessible.role: Accessible.Button

    background: Rectangle {
        radius: root.large ? 8 : 6
        color: root.prominent ? Theme.colors.coral
                              : DesignRules.withAlpha(Theme.colors.label, root.down ? 0.12 : 0.05)
        border.width: root.prominent ? 0 : 1
        border.color: DesignRules.withAlpha(Theme.colors.label, 0.12)
    }

    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 5
            SymbolIcon {
                id: glyph
                anchors.verticalCenter: parent.verticalCenter
                visible: root.symbol.length > 0
                name: root.symbol
                color: root.ink
                pixelSize: root.labelFont.pixelSize
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth, root.width - root.symbolWidth - root.padding_))
                text: root.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: root.ink
                font.family: root.labelFont.family
                font.pixelSize: root.labelFont.pixelSize
                // White on the coral fill reads as a bold label.
                font.weight: root.prominent ? Font.DemiBold : root.labelFont.weight
            }
        }
    }
}
