import QtQuick
import QtQuick.Controls
import Lumerant.Design

// One row of a PopupMenu: the label in the theme's text colour, white on the accent colour while
// highlighted, dimmed while disabled, with a chevron when it opens a submenu.
MenuItem {
    id: item

    implicitHeight: 26
    leftPadding: 10
    rightPadding: item.subMenu ? 22 : 10
    font: Theme.fonts.body

    contentItem: Text {
        leftPadding: item.checkable ? 18 : 0
        text: item.text
        textFormat: Text.PlainText
        font: item.font
        color: !item.enabled ? Theme.colors.secondaryLabel : item.highlighted ? "white" : Theme.colors.label
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }

    indicator: SymbolIcon {
        x: item.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        visible: item.checkable && item.checked
        name: "checkmark"
        color: item.highlighted ? "white" : Theme.colors.label
        pixelSize: Theme.fonts.caption.pixelSize
    }

    arrow: SymbolIcon {
        x: item.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
        visible: item.subMenu !== null
        name: "chevron.right"
        color: item.highlighted ? "white" : Theme.colors.secondaryLabel
        pixelSize: Theme.fonts.caption.pixelSize
    }

    background: Rectangle {
        implicitWidth: 190
        radius: 4
        color: item.highlighted && item.enabled ? DesignRules.withAlpha(Theme.colors.coral, 0.85) : "transparent"
    }
}
