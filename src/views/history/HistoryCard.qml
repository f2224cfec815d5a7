pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// One history record in the records list: thumbnails, date and counts, folder, prompt, setting
// chips and the action bar. The texts come ready made from the page's HistoryListModel.
CardSurface {
    id: root

    required property HistoryPage page
    required property int index
    required property string recordId
    required property string dateText
    required property var successes
    required property var failures
    required property string folderName
    required property string outputFolder
    required property string prompt
    required property bool hasPrompt
    required property var chips
    required property string summary
    required property var outputPaths
    required property bool isLegacy
    required property var expectedCount

    // The wide action bar while it fits, else the compact one.
    readonly property bool wideActions: wideBar.implicitWidth <= details.width

    function t(key) {
        return Localizer.t(key, Localizer.language);
    }

    objectName: "historyCard" + index
    implicitHeight: Math.max(thumb.height, details.implicitHeight) + 30
    cornerRadius: 20
    shadowRadius: 12

    HistoryThumbnailView {
        id: thumb
        objectName: "historyThumbnail" + root.index
        x: 15
        y: 15
        page: root.page
        paths: root.outputPaths
        isLegacy: root.isLegacy
        expectedCount: root.expectedCount
    }

    ColumnLayout {
        id: details
        x: thumb.x + thumb.width + 16
        y: 15
        width: root.width - x - 15
        spacing: 9

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                objectName: "historyCardDate" + root.index
                Layout.fillWidth: true
                text: root.dateText
                font: Theme.fonts.headline
                color: Theme.colors.label
                wrapMode: Text.Wrap
            }

            Row {
                spacing: 3

                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "checkmark.circle.fill"
                    color: Theme.colors.green
                    pixelSize: Theme.fonts.body.pixelSize
                }

                Text {
                    objectName: "historyCardSuccesses" + root.index
                    anchors.verticalCenter: parent.verticalCenter
                    text: Localizer.number(root.successes, Localizer.language)
                    font: Theme.fonts.body
                    color: Theme.colors.successText
                }
            }

            Row {
                readonly property color tint: root.failures >= 1 ? Theme.colors.failureText : Theme.colors.secondaryLabel

                spacing: 3

                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "xmark.circle.fill"
                    color: parent.tint
                    pixelSize: Theme.fonts.body.pixelSize
                }

                Text {
                    objectName: "historyCardFailures" + root.index
                    anchors.verticalCenter: parent.verticalCenter
                    text: Localizer.number(root.failures, Localizer.language)
                    font: Theme.fonts.body
                    color: parent.tint
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 5

            SymbolIcon {
                name: "folder"
                color: Theme.colors.secondaryLabel
                pixelSize: Theme.fonts.callout.pixelSize
            }

            Text {
                objectName: "historyCardFolder" + root.index
                Layout.fillWidth: true
                text: root.folderName
                textFormat: Text.PlainText
                font: Theme.fonts.callout
                color: Theme.colors.secondaryLabel
                elide: Text.ElideMiddle
                maximumLineCount: 1

                HoverTip {
                    text: root.outputFolder
                }
            }
        }

        Item {
            objectName: "historyCardPrompt" + root.index
            visible: root.hasPrompt
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(58, Math.max(38, promptText.implicitHeight))

            TextEdit {
                id: promptText
                width: parent.width
                height: parent.height
                clip: true
                text: root.prompt
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font: Theme.fonts.callout
                color: Theme.colors.label
                readOnly: true
                selectByMouse: true
                activeFocusOnPress: false
            }

            HoverTip {
                text: root.prompt
            }
        }

        FontMetrics {
            id: chipFont
            font: Theme.fonts.caption2
        }

        Flow {
            objectName: "historyCardChips" + root.index
            Layout.fillWidth: true
            spacing: 6
            visible: root.chips.length > 0

            Repeater {
                model: root.chips

                delegate: Rectangle {
                    required property string modelData
                    width: chip.implicitWidth + 16
                    // One height for all chips, whichever font a chip's letters come from.
                    height: chipFont.height + 8
                    radius: height / 2
                    color: DesignRules.withAlpha(Theme.colors.sand, Theme.dark ? 0.18 : 0.56)

                    Text {
                        id: chip
                        anchors.centerIn: parent
                        text: parent.modelData
                        font.family: Theme.fonts.caption2.family
                        font.pixelSize: Theme.fonts.caption2.pixelSize
                        font.weight: Font.DemiBold
                        color: Theme.colors.label
                    }
                }
            }
        }

        SettingsDivider {}

        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(wideBar.implicitHeight, compactBar.implicitHeight)

            RowLayout {
                id: wideBar
                objectName: "historyCardWideActions" + root.index
                width: parent.width
                visible: root.wideActions
                spacing: 9

                Text {
                    text: root.summary
                    font: Theme.fonts.caption
                    color: Theme.colors.secondaryLabel
                    maximumLineCount: 1
                }

                Item { Layout.fillWidth: true; Layout.minimumWidth: 8; implicitWidth: 8 }

                HistoryBorderlessButton {
                    objectName: "historyCopy" + root.index
                    symbol: "doc.on.doc"
                    tip: root.t("historyCopyPrompt")
                    enabled: root.hasPrompt
                    onClicked: root.page.copyPrompt(root.recordId)
                }

                HistoryBorderlessButton {
                    objectName: "historyUsePrompt" + root.index
                    symbol: "arrow.uturn.forward"
                    label: root.t("historyUsePrompt")
                    enabled: root.hasPrompt
                    onClicked: root.page.usePrompt(root.recordId)
                }

                HistoryBorderlessButton {
                    objectName: "historyDelete" + root.index
                    symbol: "trash"
                    tip: root.t("deleteHistory")
                    destructive: true
                    onClicked: root.page.requestDeletion(root.recordId)
                }
            }

            RowLayout {
                id: compactBar
                objectName: "historyCardCompactActions" + root.index
                width: parent.width
                visible: !root.wideActions
                spacing: 10

                Text {
                    Layout.fillWidth: true
                    text: root.summary
                    font: Theme.fonts.caption2
                    color: Theme.colors.secondaryLabel
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.floor(Theme.fonts.caption2.pixelSize * 0.8)
                }

                HistoryBorderlessButton {
                    objectName: "historyCopyCompact" + root.index
                    symbol: "doc.on.doc"
                    tip: root.t("historyCopyPrompt")
                    enabled: root.hasPrompt
                    onClicked: root.page.copyPrompt(root.recordId)
                }

                HistoryBorderlessButton {
                    objectName: "historyUsePromptCompact" + root.index
                    symbol: "arrow.uturn.forward"
                    tip: root.t("historyUsePrompt")
                    enabled: root.hasPrompt
                    onClicked: root.page.usePrompt(root.recordId)
                }

                HistoryBorderlessButton {
                    objectName: "historyDeleteCompact" + root.index
                    symbol: "trash"
                    tip: root.t("deleteHistory")
                    destructive: true
                    onClicked: root.page.requestDeletion(root.recordId)
                }
            }
        }
    }
}
