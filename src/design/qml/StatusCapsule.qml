import QtQuick
import QtQuick.Controls
import Lumerant.Design

// The account capsule at the trailing end of the status bar.
Rectangle {
    id: root

    property string statusText
    property string statusTone: "neutral"
    property string verificationStatus

    readonly property var look: DesignRules.statusCapsule(verificationStatus, statusTone)
    readonly property color statusColor: Theme.colors[look.colorRole]

    objectName: "statusCapsule"
    implicitWidth: Math.ceil(symbol.implicitWidth + row.spacing + label.implicitWidth) + 20
    implicitHeight: Math.max(30, Math.max(symbol.implicitHeight, label.height) + 8)
    radius: height / 2
    color: DesignRules.withAlpha(statusColor, 0.09)
    border.color: DesignRules.withAlpha(statusColor, 0.16)
    border.width: 1
    Accessible.name: statusText

    Row {
        id: row
        anchors.centerIn: parent
        width: root.width - 20
        spacing: 7

        SymbolIcon {
            id: symbol
            objectName: "statusCapsuleSymbol"
            anchors.verticalCenter: parent.verticalCenter
            name: root.look.symbol
            color: root.statusColor
            pixelSize: Theme.fonts.caption.pixelSize
        }

        Text {
            id: label
            objectName: "statusCapsuleText"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - symbol.width - row.spacing
            text: root.statusText
            font: Theme.fonts.caption
            color: Theme.colors.secondaryLabel
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    HoverHandler {
        id: hover
    }

    ToolTip.visible: hover.hovered && statusText.length > 0
    ToolTip.text: statusText
    ToolTip.delay: 0
}
