pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The signed-out part of the account sheet: the sign-in buttons and the progress of a sign-in.
ColumnLayout {
    id: root

    required property AccountSheetModel sheet

    objectName: "signedOutContent"
    spacing: 16

    Text {
        Layout.fillWidth: true
        text: Localizer.t("signInHelp", Localizer.language)
        font: Theme.fonts.body
        color: Theme.colors.secondaryLabel
        wrapMode: Text.Wrap
    }

    CardSurface {
        Layout.fillWidth: true
        cornerRadius: 18
        shadowRadius: 8
        implicitWidth: signInButtons.implicitWidth + 28
        implicitHeight: signInButtons.implicitHeight + 28

        Column {
            id: signInButtons
            x: (parent.width - implicitWidth) / 2
            y: 14
            spacing: 12

            GoogleLoginButton {
                disabled: root.sheet.isWorking
                onClicked: root.sheet.signInWithGoogle()
            }

            AppleLoginButton {
                disabled: root.sheet.isWorking
                onClicked: root.sheet.signInWithApple()
            }
        }
    }

    RowLayout {
        objectName: "signInProgressRow"
        visible: root.sheet.isWorking
        Layout.fillWidth: true
        spacing: 9

        BusyIndicator {
            running: parent.visible
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
        }

        Text {
            text: Localizer.t("signingIn", Localizer.language)
            font: Theme.fonts.callout
            color: Theme.colors.secondaryLabel
        }

        Item {
            Layout.fillWidth: true
        }

        AccountButton {
            objectName: "signInCancelButton"
            symbol: "xmark.circle"
            text: Localizer.t("cancelSignIn", Localizer.language)
            onClicked: root.sheet.cancelSignIn()
        }
    }
}
