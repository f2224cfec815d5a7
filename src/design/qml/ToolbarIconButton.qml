import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A 34 × 30 icon button of the creation toolbar.
AbstractButton {
    id: root

    property string systemImage
    property string title
    property bool isDisabled
    property bool isHighlighted

    implicitWidth: 34
    implicitHeight: 30
    enabled: !isDisabled
    Accessible.name: title
    background: null

    contentItem: Item {
        ToolbarIconSurface {
            anchors.centerIn: parent
            systemImage: root.systemImage
            isHighlighted: root.isHighlighted
            foreground: root.enabled ? Theme.colors.label : Theme.colors.tertiaryLabel
        }
    }

    HoverTip {
        text: root.title
    }
}
