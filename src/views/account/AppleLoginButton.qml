import QtQuick
import QtQuick.Controls
import Lumerant.Design

// "Continue with Apple" of the signed-out account sheet: black with a white caption in the light
// scheme, white with a black caption in the dark one.
AbstractButton {
    id: root

    property bool disabled
    // The face is light in the dark appearance by design (checked by the readable-text test).
    readonly property string lightFaceReason: "the Apple sign-in button is white on dark backgrounds"
    readonly property color ink: Theme.dark ? "black" : "white"

    objectName: "appleLoginButton"
    implicitWidth: 375
    implicitHeight: 30
    width: 375
    height: 30
    enabled: !disabled
    opacity: disabled ? 0.55 : 1
    focusPolicy: Qt.TabFocus
    Accessible.name: caption.text

    background: Rectangle {
        objectName: "appleLoginFill"
        radius: 10
        color: Theme.dark ? "white" : "black"
        border.width: 1
        border.color: DesignRules.withAlpha(Theme.colors.label, 0.12)
    }

    contentItem: Item {
        Text {
            id: caption
            objectName: "appleLoginCaption"
            anchors.centerIn: parent
            text: Localizer.t("continueApple", Localizer.language)
            font.family: Theme.fonts.body.family
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: root.ink
        }

        SymbolIcon {
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            name: "apple.logo"
            color: root.ink
            pixelSize: 17
        }
    }
}
