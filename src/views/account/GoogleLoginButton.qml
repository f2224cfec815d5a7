import QtQuick
import QtQuick.Controls
import Lumerant.Design

// "Continue with Google" of the signed-out account sheet. The sheet decides when it is disabled
// and what a press does. The mark is the application's own compiled-in image, never a file found
// at run time; without it the caption stands alone.
AbstractButton {
    id: root

    property bool disabled

    objectName: "googleLoginButton"
    implicitWidth: 375
    implicitHeight: 30
    width: 375
    height: 30
    enabled: !disabled
    opacity: disabled ? 0.55 : 1
    focusPolicy: Qt.TabFocus
    Accessible.name: caption.text

    background: Rectangle {
        radius: 10
        color: Theme.colors.controlBackground
        border.width: 1
        border.color: DesignRules.withAlpha(Theme.colors.label, 0.15)
    }

    contentItem: Item {
        Text {
            id: caption
            objectName: "googleLoginCaption"
            anchors.centerIn: parent
            text: Localizer.t("continueGoogle", Localizer.language)
            font.family: Theme.fonts.body.family
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.colors.label
        }

        Image {
            objectName: "googleLoginLogo"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            source: "qrc:/lumerant/views/GoogleLogo.png"
            sourceSize: Qt.size(36, 36)
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            visible: status === Image.Ready
        }
    }
}
