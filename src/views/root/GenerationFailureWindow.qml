pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// Why the outputs of a run failed, one entry per reason with the outputs it took, with copy and
// retry. Everything comes from `Root`, which
// keeps the sheet with the engine that opened it; reasons are plain text, never markup.
Item {
    id: root

    function t(key) {
        return Localizer.t(key, Localizer.language);
    }

    objectName: "generationFailureWindow"
    implicitWidth: 560
    implicitHeight: 370
    width: 560
    height: 370
    // Opens on its default button, Retry, where a screen reader starts; on Copy while there is
    // nothing to retry.
    Component.onCompleted: (Root.retryEnabled ? retryButton : copyButton).forceActiveFocus()

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: Root.closeFailure()
    }

    // Qt Quick's texts stay out of the accessibility tree unless given a role: what the window
    // says reaches a screen reader too.
    component SpokenText: Text {
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Backdrop {
        anchors.fill: parent
        dark: Theme.dark
        windowColor: Theme.colors.windowBackground
        cornerRadius: 26
    }

    CardSurface {
        anchors.fill: parent
        cornerRadius: 26
        shadowRadius: 18

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 18

            RowLayout {
                Layout.fillWidth: true
                spacing: 14

                Rectangle {
                    Layout.preferredWidth: 50
                    Layout.preferredHeight: 50
                    radius: 15
                    color: DesignRules.withAlpha(Theme.colors.red, 0.1)

                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "exclamationmark.triangle.fill"
                        color: Theme.colors.red
                        pixelSize: 19
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4

                    SpokenText {
                        objectName: "failureTitle"
                        Layout.fillWidth: true
                        text: Root.failureTitle
                        font.family: Theme.fonts.title2.family
                        font.pixelSize: Theme.fonts.title2.pixelSize
                        font.weight: Font.Bold
                        color: Theme.colors.label
                        elide: Text.ElideRight
                    }

                    SpokenText {
                        objectName: "failureSummary"
                        Layout.fillWidth: true
                        text: Root.failureSummary
                        textFormat: Text.PlainText
                        font: Theme.fonts.body
                        color: Theme.colors.secondaryLabel
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }

                AbstractButton {
                    objectName: "failureCloseButton"
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    Layout.alignment: Qt.AlignTop
                    focusPolicy: Qt.TabFocus
                    Accessible.name: root.t("close")
                    onClicked: Root.closeFailure()

                    background: Rectangle {
                        radius: 16
                        color: DesignRules.withAlpha(Theme.colors.label, 0.07 / 0.85)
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

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 110
                Layout.maximumHeight: 190
                radius: 16
                color: DesignRules.withAlpha(Theme.colors.red, 0.06)
                border.width: 1
                border.color: DesignRules.withAlpha(Theme.colors.red, 0.18)

                // Delegates are made only for the rows in view, so a thousand reasons stay cheap.
                ListView {
                    id: reasons

                    objectName: "failureReasonList"
                    anchors.fill: parent
                    anchors.margins: 16
                    clip: true
                    spacing: 12
                    boundsBehavior: Flickable.StopAtBounds
                    model: Root.failureReasons
                    Accessible.role: Accessible.List
                    ScrollBar.vertical: ScrollBar {
                        policy: ScrollBar.AlwaysOn
                    }

                    // One entry per reason, read as one: its outputs before its reason.
                    delegate: Column {
                        id: entry

                        required property var modelData
                        required property int index

                        objectName: "failureEntry_" + index
                        width: ListView.view.width - 12
                        spacing: 5
                        Accessible.role: Accessible.ListItem
                        Accessible.name: modelData.entry

                        Text {
                            objectName: "failureHeading_" + entry.index
                            width: parent.width
                            text: entry.modelData.heading
                            wrapMode: Text.Wrap
                            // A reason many outputs share names them all when read or copied.
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            font.family: Theme.fonts.caption.family
                            font.pixelSize: Theme.fonts.caption.pixelSize
                            font.weight: Font.Bold
                            color: Theme.colors.secondaryLabel
                        }

                        TextEdit {
                            objectName: "failureReason_" + entry.index
                            width: parent.width
                            text: entry.modelData.reason
                            textFormat: TextEdit.PlainText
                            font: Theme.fonts.body
                            color: Theme.colors.label
                            selectionColor: DesignRules.withAlpha(Theme.colors.coral, 0.35)
                            selectedTextColor: Theme.colors.label
                            wrapMode: TextEdit.Wrap
                            readOnly: true
                            selectByMouse: true
                            activeFocusOnPress: false
                        }

                        Rectangle {
                            visible: entry.index < reasons.count - 1
                            width: parent.width
                            height: 1
                            color: Theme.colors.separator
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10

                Button {
                    id: copyButton

                    objectName: "failureCopyButton"
                    Layout.minimumHeight: 36
                    focusPolicy: Qt.TabFocus
                    text: root.t("copyError")
                    onClicked: Root.copyFailure()

                    contentItem: RowLayout {
                        spacing: 6

                        SymbolIcon {
                            name: "doc.on.doc"
                            color: Theme.colors.label
                            pixelSize: Theme.fonts.body.pixelSize
                        }

                        Text {
                            text: copyButton.text
                            font: Theme.fonts.body
                            color: Theme.colors.label
                        }
                    }

                    background: Rectangle {
                        radius: 8
                        color: copyButton.down ? Theme.colors.fill : Theme.colors.secondaryFill
                        border.width: 1
                        border.color: Theme.colors.separator
                    }
                }

                Item {
                    Layout.fillWidth: true
                }

                AbstractButton {
                    id: retryButton

                    objectName: "failureRetryButton"
                    Layout.minimumWidth: 130
                    Layout.preferredWidth: Math.max(130, retryRow.implicitWidth + 28)
                    Layout.preferredHeight: 38
                    focusPolicy: Qt.TabFocus
                    enabled: Root.retryEnabled
                    opacity: enabled ? 1 : 0.5
                    Accessible.name: Root.retryTitle
                    onClicked: Root.retryFailure()

                    background: Rectangle {
                        radius: 11
                        color: Theme.colors.coral
                    }

                    contentItem: Item {
                        RowLayout {
                            id: retryRow

                            anchors.centerIn: parent
                            spacing: 6

                            SymbolIcon {
                                name: "arrow.clockwise"
                                color: Theme.colors.white
                                pixelSize: Theme.fonts.callout.pixelSize
                            }

                            Text {
                                objectName: "failureRetryText"
                                text: Root.retryTitle
                                font.family: Theme.fonts.callout.family
                                font.pixelSize: Theme.fonts.callout.pixelSize
                                font.weight: Font.DemiBold
                                color: Theme.colors.white
                            }
                        }
                    }
                }
            }
        }
    }
}
