import QtQuick
import QtQuick.Controls
import Lumerant.Design

// Which kind of account is signed in: a bare symbol ("iconOnly") or a labelled capsule
// ("labeled"); both explain themselves on hover.
Item {
    id: root

    // "pending", "standard", "organization" or "employee"
    property string status: "pending"
    property string badgeStyle: "iconOnly"

    readonly property var look: DesignRules.verificationBadge(status)
    readonly property color statusColor: Theme.colors[look.colorRole]
    readonly property string label: Localizer.t(look.labelKey, Localizer.language)
    readonly property string help: Localizer.t(look.helpKey, Localizer.language)

    objectName: "verificationBadge"
    implicitWidth: badgeStyle === "labeled" ? capsule.implicitWidth : icon.implicitWidth
    implicitHeight: badgeStyle === "labeled" ? capsule.implicitHeight : icon.implicitHeight

    SymbolIcon {
        id: icon
        objectName: "verificationBadgeSymbol"
        visible: root.badgeStyle !== "labeled"
        anchors.centerIn: parent
        name: root.look.symbol
        color: root.statusColor
        pixelSize: Theme.fonts.callout.pixelSize
    }

    Rectangle {
        id: capsule
        visible: root.badgeStyle === "labeled"
        anchors.fill: parent
        implicitWidth: Math.ceil(labelSymbol.implicitWidth + labelRow.spacing + labelText.implicitWidth) + 14
        implicitHeight: Math.max(labelSymbol.implicitHeight, labelText.implicitHeight) + 6
        radius: height / 2
        color: DesignRules.withAlpha(root.statusColor, 0.10)

        Row {
            id: labelRow
            anchors.centerIn: parent
            width: capsule.width - 14
            spacing: 4

            SymbolIcon {
                id: labelSymbol
                anchors.verticalCenter: parent.verticalCenter
                name: root.look.symbol
                color: root.statusColor
                pixelSize: Theme.fonts.caption.pixelSize
            }

            Text {
                id: labelText
                objectName: "verificationBadgeLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: labelRow.width - labelSymbol.width - labelRow.spacing
                text: root.label
                font.family: Theme.fonts.caption.family
                font.pixelSize: Theme.fonts.caption.pixelSize
                font.weight: Font.DemiBold
                color: root.statusColor
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }

    HoverHandler {
        id: hover
    }

    ToolTip.visible: hover.hovered
    ToolTip.text: help
    ToolTip.delay: 0
}
