import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The account sheet, 620 points wide: sign-in while signed out; identity, status, linking and
// sign-out while signed in; and its three dialogs. Everything it shows and does goes through the
// AccountSheetModel given as `sheet`; the presenter closes it on the model's dismissRequested.
Item {
    id: root

    required property AccountSheetModel sheet

    objectName: "accountSheet"
    implicitWidth: 620
    implicitHeight: card.implicitHeight
    width: 620
    height: implicitHeight
    // Opens on its first control, where a screen reader starts.
    Component.onCompleted: {
        sheet.setPresented(true);
        closeButton.forceActiveFocus();
    }
    Component.onDestruction: sheet.setPresented(false)

    // Escape goes to the model, which hands it to the topmost dialog and closes the sheet only
    // when no dialog is shown.
    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: root.sheet.escape()
    }

    Backdrop {
        anchors.fill: parent
        dark: Theme.dark
        windowColor: Theme.colors.windowBackground
        cornerRadius: 26
    }

    CardSurface {
        id: card
        anchors.fill: parent
        cornerRadius: 26
        shadowRadius: 18
        implicitWidth: 620
        implicitHeight: column.implicitHeight + 56

        ColumnLayout {
            id: column
            x: 28
            y: 28
            width: parent.width - 56
            spacing: 20

            RowLayout {
                Layout.fillWidth: true
                spacing: 14

                AppLogo {
                    size: 48
                }

                ColumnLayout {
                    spacing: 3

                    Text {
                        objectName: "accountSheetTitle"
                        text: root.sheet.title
                        font.family: Theme.fonts.title2.family
                        font.pixelSize: Theme.fonts.title2.pixelSize
                        font.weight: Font.Bold
                        color: Theme.colors.label
                    }

                    Text {
                        objectName: "accountSheetSubtitle"
                        visible: root.sheet.showsSubtitle
                        text: "KOVRA LUMERANT"
                        font.family: Theme.fonts.caption.family
                        font.pixelSize: Theme.fonts.caption.pixelSize
                        font.weight: Font.DemiBold
                        font.letterSpacing: 1.2
                        color: Theme.colors.accentText
                    }
                }

                Item {
                    Layout.fillWidth: true
                }

                AbstractButton {
                    id: closeButton
                    objectName: "accountSheetClose"
                    implicitWidth: 32
                    implicitHeight: 32
                    focusPolicy: Qt.TabFocus
                    Accessible.name: Localizer.t("close", Localizer.language)
                    onClicked: root.sheet.close()

                    background: Rectangle {
                        radius: 16
                        color: DesignRules.withAlpha(Theme.colors.label, 0.07)
                    }

                    contentItem: Item {
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: "xmark"
                            color: Theme.colors.secondaryLabel
                            pixelSize: Theme.fonts.headline.pixelSize
                        }
                    }
                }
            }

            // Signing in or out replaces the content, and with it the control that held the keys
            // (the sign-in button pressed in the browser's hand-off, Sign Out): the keys go to the
            // first control rather than staying with the sheet itself, unseen and unread.
            Loader {
                Layout.fillWidth: true
                sourceComponent: root.sheet.isSignedIn ? signedInContent : signedOutContent
                onLoaded: closeButton.forceActiveFocus()
            }
        }
    }

    Component {
        id: signedOutContent

        AccountSheetSignedOut {
            sheet: root.sheet
        }
    }

    Component {
        id: signedInContent

        AccountSheetSignedIn {
            sheet: root.sheet
        }
    }

    InWindowDialog {
        coverRadius: 26
        objectName: "appleLinkConsentDialog"
        presented: root.sheet.showingAppleLinkConsent
        title: Localizer.t("appleLinkConsentTitle", Localizer.language)
        message: Localizer.t("appleLinkConsentMessage", Localizer.language)
        icon: "person.2.badge.key.fill"
        dialogStyle: "wideCompact"
        primaryTitle: Localizer.t("confirmLink", Localizer.language)
        secondaryTitle: Localizer.t("cancel", Localizer.language)
        onPrimary: root.sheet.confirmAppleLink()
        onSecondary: root.sheet.cancelAppleLink()
    }

    InWindowDialog {
        coverRadius: 26
        objectName: "googleLinkConsentDialog"
        presented: root.sheet.showingGoogleLinkConsent
        title: Localizer.t("googleLinkConsentTitle", Localizer.language)
        message: Localizer.t("googleLinkConsentMessage", Localizer.language)
        icon: "person.2.badge.key.fill"
        dialogStyle: "wideCompact"
        primaryTitle: Localizer.t("confirmLink", Localizer.language)
        secondaryTitle: Localizer.t("cancel", Localizer.language)
        onPrimary: root.sheet.confirmGoogleLink()
        onSecondary: root.sheet.cancelGoogleLink()
    }

    InWindowDialog {
        coverRadius: 26
        objectName: "signInErrorDialog"
        presented: root.sheet.showingErrorDialog
        title: Localizer.t("loginErrorTitle", Localizer.language)
        message: root.sheet.errorDialogMessage
        icon: "person.crop.circle.badge.exclamationmark"
        dialogStyle: "regular"
        primaryTitle: Localizer.t("confirm", Localizer.language)
        onPrimary: root.sheet.confirmError()
    }
}
