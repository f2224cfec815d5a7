import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A modal question drawn inside the window over the page that asks. Place it as the last child
// of the page, filling it. It never dismisses itself: the caller's handlers of `primary` and
// `secondary` set `presented` to false. Return runs the primary action and Escape the secondary
// one (when there is a secondary button), on the topmost dialog only; the page below takes no
// pointer or key input while a dialog is shown.
Item {
    id: root

    property bool presented
    property string title
    property string message
    property string icon: "exclamationmark.triangle.fill"
    // "regular", "compact" or "wideCompact"
    property string dialogStyle: "regular"
    property string primaryTitle
    property string primaryIcon
    property bool primaryIsDestructive
    // Empty: no secondary button.
    property string secondaryTitle
    // The corner radius of the surface the dialog covers, so that the dim layer keeps a rounded
    // sheet's corners instead of showing square ones past them.
    property real coverRadius: 0
    signal primary
    signal secondary

    readonly property var metrics: DesignRules.dialogMetrics(dialogStyle)
    readonly property color accent: primaryIsDestructive ? Theme.colors.red : Theme.colors.coral
    readonly property bool topmost: DialogStack.top === root

    objectName: "inWindowDialog"
    anchors.fill: parent
    z: 1000
    // Blocks the page from the moment it is presented; fades out after it is dismissed.
    visible: presented || opacity > 0
    opacity: presented ? 1 : 0
    enabled: presented

    Behavior on opacity {
        NumberAnimation {
            duration: 160
            easing.type: Easing.InOutQuad
        }
    }

    onPresentedChanged: presented ? DialogStack.present(root) : DialogStack.dismiss(root)
    Component.onCompleted: if (presented) DialogStack.present(root)
    Component.onDestruction: DialogStack.dismiss(root)
    onTopmostChanged: if (topmost) keyTrap.forceActiveFocus()

    // Takes every key while shown, so nothing reaches the page below.
    FocusScope {
        id: keyTrap
        objectName: "inWindowDialogKeys"
        anchors.fill: parent
        focus: root.topmost

        Keys.onPressed: event => {
            if (!root.topmost)
                return;
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                root.primary();
            else if (event.key === Qt.Key_Escape && root.secondaryTitle.length > 0)
                root.secondary();
            event.accepted = true;
        }
    }

    Rectangle {
        objectName: "inWindowDialogDim"
        anchors.fill: parent
        radius: root.coverRadius
        color: Qt.rgba(0, 0, 0, 0.22)

        // Swallows clicks, presses, wheels and hovers: the dim layer has no action of its own.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
    }

    CardShadowPainter {
        anchors.fill: card
        anchors.margins: -margin
        cornerRadius: root.metrics.cornerRadius
        shadowRadius: 28
        shadowOffsetY: 12
        shadowColor: DesignRules.withAlpha(Theme.colors.ink, 0.22)
        fillColor: "transparent"
    }

    Item {
        id: card
        objectName: "inWindowDialogCard"
        anchors.centerIn: parent
        width: root.metrics.width
        height: content.implicitHeight + 2 * root.metrics.padding
        scale: root.presented ? 1 : 0.97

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
            cornerRadius: root.metrics.cornerRadius
        }

        Rectangle {
            anchors.fill: parent
            radius: root.metrics.cornerRadius
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, Theme.dark ? 0.12 : 0.65)
        }

        Column {
            id: content
            x: root.metrics.padding
            y: root.metrics.padding
            width: parent.width - 2 * root.metrics.padding
            spacing: root.metrics.spacing

            Row {
                width: parent.width
                spacing: 14

                Rectangle {
                    objectName: "inWindowDialogIconTile"
                    width: root.metrics.tile
                    height: root.metrics.tile
                    radius: 14
                    color: DesignRules.withAlpha(root.accent, 0.11)

                    SymbolIcon {
                        anchors.centerIn: parent
                        name: root.icon
                        color: root.accent
                        pixelSize: root.metrics.symbolSize / 1.25
                    }
                }

                Column {
                    width: parent.width - root.metrics.tile - 14
                    spacing: 5

                    Text {
                        objectName: "inWindowDialogTitle"
                        width: parent.width
                        text: root.title
                        font.family: Theme.fonts.title2.family
                        font.pixelSize: Theme.fonts.title2.pixelSize
                        font.weight: Font.Bold
                        color: Theme.colors.label
                        wrapMode: Text.Wrap
                    }

                    TextEdit {
                        objectName: "inWindowDialogMessage"
                        width: parent.width
                        text: root.message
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
                    visible: root.secondaryTitle.length > 0
                    implicitWidth: Math.max(root.metrics.secondaryMinWidth, secondaryLabel.implicitWidth + 24)
                    implicitHeight: root.metrics.buttonMinHeight
                    focusPolicy: Qt.NoFocus
                    onClicked: root.secondary()
                    Accessible.name: root.secondaryTitle

                    background: Rectangle {
                        radius: 11
                        color: DesignRules.withAlpha(Theme.colors.label, 0.07 / 0.85)
                    }

                    contentItem: Text {
                        id: secondaryLabel
                        text: root.secondaryTitle
                        font: Theme.fonts.body
                        color: Theme.colors.label
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }

                AbstractButton {
                    objectName: "inWindowDialogPrimary"
                    implicitWidth: Math.max(root.metrics.primaryMinWidth, primaryRow.implicitWidth + 24)
                    implicitHeight: root.metrics.buttonMinHeight
                    focusPolicy: Qt.NoFocus
                    onClicked: root.primary()
                    Accessible.name: root.primaryTitle

                    background: Rectangle {
                        objectName: "inWindowDialogPrimaryBackground"
                        radius: 11
                        color: root.accent
                    }

                    contentItem: Item {
                        Row {
                            id: primaryRow
                            anchors.centerIn: parent
                            spacing: 7

                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: root.primaryIcon.length > 0
                                name: root.primaryIcon
                                color: "white"
                                pixelSize: Theme.fonts.callout.pixelSize
                            }

                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.primaryTitle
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
