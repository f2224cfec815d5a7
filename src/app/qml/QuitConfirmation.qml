import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.App

// Asks before the application quits. Staying is the default: Return and Escape both stay, and
// only the quit button quits. A confirmed quit that waits for the images still being made shows
// that it waits, with a button that quits at once.
Popup {
    id: popup

    modal: true
    dim: true
    closePolicy: Popup.NoAutoClose
    visible: QuitController.confirmationVisible || QuitController.waitingForImages
    padding: 20
    width: 380
    anchors.centerIn: Overlay.overlay
    // Read as a dialog named by the title it shows: the question, or the wait.
    AccessiblePopup.name: QuitController.waitingForImages ? QuitController.waitingMessage
                                                          : Localizer.t("quitConfirmationTitle", Localizer.language)

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.28)
    }

    background: Rectangle {
        radius: 12
        color: Theme.colors.controlBackground
        border.color: Theme.colors.separator
    }

    // Presented before it takes the focus, so the focus goes back where it was when it closes.
    onAboutToShow: DialogStack.present(popup)
    onOpened: {
        if (QuitController.waitingForImages)
            quitNowButton.forceActiveFocus();
        else
            stayButton.forceActiveFocus();
    }
    onClosed: DialogStack.dismiss(popup)

    // Qt Quick's texts stay out of the accessibility tree unless given a role: what the
    // confirmation says reaches a screen reader too.
    component SpokenText: Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component AlertButton: Button {
        id: alertButton

        font: Theme.fonts.body
        leftPadding: 14
        rightPadding: 14
        topPadding: 5
        bottomPadding: 5

        contentItem: Text {
            text: alertButton.text
            font.family: alertButton.font.family
            font.pixelSize: alertButton.font.pixelSize
            // White on the coral default button reads as a bold label.
            font.weight: alertButton.highlighted ? Font.DemiBold : Font.Normal
            color: alertButton.highlighted ? Theme.colors.white : Theme.colors.label
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        background: Rectangle {
            radius: 6
            color: alertButton.highlighted ? Theme.colors.coral : Theme.colors.fill
            opacity: alertButton.down ? 0.8 : 1
            border.width: alertButton.visualFocus ? 2 : 0
            border.color: DesignRules.withAlpha(Theme.colors.coral, 0.5)
        }
    }

    contentItem: ColumnLayout {
        spacing: 14

        Keys.onReturnPressed: QuitController.answer(false)
        Keys.onEnterPressed: QuitController.answer(false)
        Keys.onEscapePressed: QuitController.answer(false)

        // The question.
        RowLayout {
            visible: !QuitController.waitingForImages
            spacing: 14

            AppLogo {
                size: 48
                Layout.alignment: Qt.AlignTop
            }

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true

                SpokenText {
                    objectName: "quitConfirmationTitle"
                    Layout.fillWidth: true
                    text: Localizer.t("quitConfirmationTitle", Localizer.language)
                    font: Theme.fonts.headline
                    color: Theme.colors.label
                    wrapMode: Text.Wrap
                }

                SpokenText {
                    objectName: "quitConfirmationMessage"
                    Layout.fillWidth: true
                    text: DesignRules.unbrokenWords(Localizer.t("quitConfirmationMessage", Localizer.language))
                    font: Theme.fonts.callout
                    color: Theme.colors.secondaryLabel
                    wrapMode: Text.Wrap
                }

                SpokenText {
                    objectName: "quitImagesMessage"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: QuitController.imagesMessage
                    font: Theme.fonts.callout
                    color: Theme.colors.label
                    wrapMode: Text.Wrap
                }
            }
        }

        RowLayout {
            visible: !QuitController.waitingForImages
            spacing: 10
            Layout.alignment: Qt.AlignRight

            AlertButton {
                id: quitButton
                objectName: "quitAppButton"
                text: Localizer.t("quitApp", Localizer.language)
                onClicked: QuitController.answer(true)
            }

            AlertButton {
                id: stayButton
                objectName: "stayInAppButton"
                text: Localizer.t("stayInApp", Localizer.language)
                highlighted: true
                onClicked: QuitController.answer(false)
            }
        }

        // The wait for the images still being made.
        RowLayout {
            objectName: "quitWaiting"
            visible: QuitController.waitingForImages
            spacing: 14

            BusyIndicator {
                running: QuitController.waitingForImages
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                Layout.alignment: Qt.AlignTop
            }

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true

                SpokenText {
                    objectName: "quitWaitingMessage"
                    Layout.fillWidth: true
                    text: QuitController.waitingMessage
                    font: Theme.fonts.headline
                    color: Theme.colors.label
                    wrapMode: Text.Wrap
                }

                SpokenText {
                    objectName: "quitWaitingDetail"
                    Layout.fillWidth: true
                    text: QuitController.waitingDetail
                    font: Theme.fonts.callout
                    color: Theme.colors.secondaryLabel
                    wrapMode: Text.Wrap
                }
            }
        }

        AlertButton {
            id: quitNowButton
            objectName: "quitNowButton"
            visible: QuitController.waitingForImages
            Layout.alignment: Qt.AlignRight
            text: Localizer.t("quitNow", Localizer.language)
            onClicked: QuitController.quitNow()
        }
    }
}
