import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A borderless button of the preset and history pages: a symbol, a label or both. A symbol-only
// button takes its hover help and accessible name from `tip`, over its whole rectangle.
AbstractButton {
    id: root

    property string symbol
    property string label
    property string tip
    // The whole spoken name, where several rows have a button alike and it must say what it acts on.
    property string spokenName
    property bool destructive
    property font labelFont: Theme.fonts.body

    readonly property color foreground: !enabled ? Theme.colors.tertiaryLabel
                                                 : destructive ? Theme.colors.red : Theme.colors.label

    implicitWidth: Math.max(24, row.implicitWidth + 8)
    implicitHeight: Math.max(24, row.implicitHeight + 6)
    Accessible.name: spokenName.length > 0 ? spokenName : label.length > 0 ? label : tip

    background: Rectangle {
        radius: 6
        color: root.down ? DesignRules.withAlpha(Theme.colors.label, 0.12)
                         : root.hovered && root.enabled ? DesignRules.withAlpha(Theme.colors.label, 0.06) : "transparent"
        border.width: root.visualFocus ? 2 : 0
        border.color: DesignRules.withAlpha(Theme.colors.coral, 0.7)
    }

    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 5

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.symbol.length > 0
                name: root.symbol
                color: root.foreground
                pixelSize: root.labelFont.pixelSize
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.label.length > 0
                text: root.label
                font: root.labelFont
                color: root.foreground
                maximumLineCount: 1
            }
        }
    }

    HoverTip {
        text: root.tip
    }
}
