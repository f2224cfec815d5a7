import QtQuick
import Lumerant.Design

// The 30 × 30 tile of the toolbar's icon buttons.
Rectangle {
    id: root

    property string systemImage
    property bool isHighlighted
    property color foreground: Theme.colors.label

    implicitWidth: 30
    implicitHeight: 30
    radius: 9
    color: isHighlighted ? DesignRules.withAlpha(Theme.colors.coral, 0.16) : DesignRules.withAlpha(Theme.colors.label, 0.055 / 0.85)
    border.width: 1
    border.color: isHighlighted ? DesignRules.withAlpha(Theme.colors.coral, 0.36) : DesignRules.withAlpha(Theme.colors.label, 0.08 / 0.85)

    SymbolIcon {
        anchors.centerIn: parent
        name: root.systemImage
        color: root.foreground
        pixelSize: 12
    }
}
