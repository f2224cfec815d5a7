import QtQuick
import QtQuick.Controls
import Lumerant.Design

// The filled coral button of a screen's main action.
Button {
    id: control

    readonly property var look: DesignRules.primaryButton(enabled, down)

    objectName: "primaryButton"
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    implicitHeight: Math.max(32, implicitContentHeight)
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    font.family: Theme.fonts.callout.family
    font.pixelSize: Theme.fonts.callout.pixelSize
    font.weight: Font.DemiBold
    scale: look.scale

    Behavior on scale {
        NumberAnimation {
            duration: 120
            easing.type: Easing.OutQuad
        }
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        objectName: "primaryButtonBackground"
        radius: 10
        color: DesignRules.withAlpha(Theme.colors.coral, control.look.fillOpacity)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, control.look.strokeOpacity)
    }
}
