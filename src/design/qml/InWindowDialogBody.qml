import QtQuick
import QtQuick.Controls
import Lumerant.Design

// What an in-window dialog shows while it is up: the dim layer over what it covers and the card
// with its message and buttons. It holds the keys while its dialog is the topmost, with the focus
// on the primary (default) button, where a screen reader starts: Return runs the primary action
// (or presses the focused button), Escape the secondary one (the only one on an alert with one), and Tab and Shift+Tab go round the
// buttons without ever leaving the dialog. To assistive technology it is a dialog named by its
// title. It takes no input while its dialog does not (an unasked dialog's first moment): pointer
// and keys reach the page as if it were not there.
FocusScope {
    id: body

    required property InWindowDialog dialog
    // Set once made, so the card grows into place as it did before it was made on demand.
    property bool appeared

    objectName: "inWindowDialogKeys"
    focus: dialog.topmost && dialog.takesInput
    Accessible.role: Accessible.Dialog
    Accessible.name: dialog.title
    Accessible.description: dialog.message

    Component.onCompleted: {
        appeared = true;
        takeKeys();
    }

    // The keys come to the dialog once it is on top and takes input.
    function takeKeys() {
        if (dialog.topmost && dialog.takesInput)
            primaryButton.forceActiveFocus();
    }

    Connections {
        target: body.dialog

        function onTopmostChanged() {
            body.takeKeys();
        }

        function onTakesInputChanged() {
            body.takeKeys();
        }
    }

    // Takes every key that reaches it, so nothing reaches the page below.
    Keys.onPressed: event => {
        event.accepted = true;
        if (!body.dialog.topmost)
            return;
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (secondaryButton.activeFocus)
                body.dialog.secondary();
            else
                body.dialog.primary();
        } else if (event.key === Qt.Key_Escape) {
            // An alert with one button is put away by it: that button only acknowledges.
            if (secondaryButton.visible)
                body.dialog.secondary();
            else
                body.dialog.primary();
        } else if (event.key === Qt.Key_Tab) {
            (secondaryButton.visible ? secondaryButton : primaryButton).forceActiveFocus(Qt.TabFocusReason);
        } else if (event.key === Qt.Key_Backtab) {
            primaryButton.forceActiveFocus(Qt.BacktabFocusReason);
        }
    }

    Rectangle {
        objectName: "inWindowDialogDim"
        anchors.fill: parent
        radius: body.dialog.coverRadius
        color: Qt.rgba(0, 0, 0, 0.22)

        // Swallows clicks, presses, wheels and hovers: the dim layer has no action of its own.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }

        // Hover handlers behind it (tool tips) stay unhovered too.
        HoverHandler {
            blocking: true
        }
    }

    CardShadowPainter {
        anchors.fill: card
        anchors.margins: -margin
        cornerRadius: body.dialog.metrics.cornerRadius
        shadowRadius: 28
        shadowOffsetY: 12
        shadowColor: DesignRules.withAlpha(Theme.colors.ink, 0.22)
        fillColor: "transparent"
    }

    Item {
        id: card
        objectName: "inWindowDialogCard"
        anchors.centerIn: parent
        width: body.dialog.metrics.width
        height: content.implicitHeight + 2 * body.dialog.metrics.padding
        scale: body.appeared && body.dialog.presented ? 1 : 0.97

        Behavior on scale {
            NumberAnimation {
                duration: 160
                easing.type: Easing.InOutQuad
            }
        }

        Backdrop {
            anchors.fill: parent
            dark: Theme.dark
            windowColor: Theme.colors.windowBackground
            cornerRadius: body.dialog.metrics.cornerRadius
        }

        Rectangle {
            anchors.fill: parent
            radius: body.dialog.metrics.cornerRadius
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, Theme.dark ? 0.12 : 0.65)
        }

        Column {
            id: content
            x: body.dialog.metrics.padding
            y: body.dialog.metrics.padding
            width: parent.width - 2 * body.dialog.metrics.padding
            spacing: body.dialog.metrics.spacing

            Row {
                width: parent.width
                spacing: 14

                Rectangle {
                    objectName: "inWindowDialogIconTile"
                    width: body.dialog.metrics.tile
                    height: body.dialog.metrics.tile
                    radius: 14
                    color: DesignRules.withAlpha(body.dialog.accent, 0.11)

                    SymbolIcon {
                        anchors.centerIn: parent
                        name: body.dialog.icon
                        color: body.dialog.accent
                        pixelSize: body.dialog.metrics.symbolSize / 1.25
                    }
                }

                Column {
                    width: parent.width - body.dialog.metrics.tile - 14
                    spacing: 5

                    Text {
                        objectName: "inWindowDialogTitle"
                        width: parent.width
                        text: body.dialog.title
                        font.family: Theme.fonts.title2.family
                        font.pixelSize: Theme.fonts.title2.pixelSize
                        font.weight: Font.Bold
                        color: Theme.colors.label
                        wrapMode: Text.Wrap
                    }

                    TextEdit {
                        objectName: "inWindowDialogMessage"
                        width: parent.width
                        text: body.dialog.message
                        font: Theme.fonts.callout
                        color: Theme.colors.secondaryLabel
                        wrapMode: Text.Wrap
                        readOnly: true
                        selectByMouse: true
                        activeFocusOnPress: false
                    }
                }
            }

            Row {
                anchors.right: parent.right
                spacing: 10

                AbstractButton {
                    id: secondaryButton
                    objectName: "inWindowDialogSecondary"
                    visible: body.dialog.secondaryTitle.length > 0
                    implicitWidth: Math.max(body.dialog.metrics.secondaryMinWidth, secondaryLabel.implicitWidth + 24)
                    implicitHeight: body.dialog.metrics.buttonMinHeight
                    focusPolicy: Qt.TabFocus
                    KeyNavigation.tab: primaryButton
                    KeyNavigation.backtab: primaryButton
                    onClicked: body.dialog.secondary()
                    Accessible.name: body.dialog.secondaryTitle

                    background: Rectangle {
                        radius: 11
                        color: DesignRules.withAlpha(Theme.colors.label, 0.07 / 0.85)
                    }

                    contentItem: Text {
                        id: secondaryLabel
                        text: body.dialog.secondaryTitle
                        font: Theme.fonts.body
                        color: Theme.colors.label
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }

                AbstractButton {
                    id: primaryButton
                    objectName: "inWindowDialogPrimary"
                    implicitWidth: Math.max(body.dialog.metrics.primaryMinWidth, primaryRow.implicitWidth + 24)
                    implicitHeight: body.dialog.metrics.buttonMinHeight
                    focusPolicy: Qt.TabFocus
                    KeyNavigation.tab: secondaryButton.visible ? secondaryButton : primaryButton
                    KeyNavigation.backtab: secondaryButton.visible ? secondaryButton : primaryButton
                    onClicked: body.dialog.primary()
                    Accessible.name: body.dialog.primaryTitle

                    background: Rectangle {
                        objectName: "inWindowDialogPrimaryBackground"
                        radius: 11
                        color: body.dialog.accent
                    }

                    contentItem: Item {
                        Row {
                            id: primaryRow
                            anchors.centerIn: parent
                            spacing: 7

                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: body.dialog.primaryIcon.length > 0
                                name: body.dialog.primaryIcon
                                color: "white"
                                pixelSize: Theme.fonts.callout.pixelSize
                            }

                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: body.dialog.primaryTitle
                                font.family: Theme.fonts.callout.family
                                font.pixelSize: Theme.fonts.callout.pixelSize
                                font.weight: Font.DemiBold
                                color: "white"
                            }
                        }
                    }
                }
            }
        }
    }
}
