import QtQuick
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// One task as a card: its first result (before any, its source image) with the status badge,
// the name and counts, and the task's buttons. The image area opens the task; every rule is the
// queue model's.
Item {
    id: root

    required property QueueViewModel queue
    property bool inSheet: false
    property string sourcePath
    property bool isPromptOnly
    property string title
    property string status
    property int doneCount
    property int expectedCount
    property int failureCount
    property url previewUrl
    property bool selected

    readonly property queueStatusStyle look: queue.statusLook(status)
    readonly property bool hasPreview: previewUrl.toString().length > 0
    readonly property string statusText: t(look.key)

    function t(key) {
        return Localizer.t(key, Localizer.language)
    }

    // The keys come to the card at its image area, which opens it on Return.
    function focusOpen() {
        openArea.forceActiveFocus(Qt.TabFocusReason);
    }

    // Makes the image area where the keys land when the grid steps to this card.
    function keepOpenFocused() {
        openArea.focus = true;
    }

    objectName: "galleryCard:" + sourcePath
    implicitHeight: column.implicitHeight + 12
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: root.selected ? DesignRules.withAlpha(Theme.colors.coral, 0.075) : DesignRules.withAlpha(Theme.colors.label, 0.028)
        border.width: 1
        border.color: DesignRules.withAlpha(Theme.colors.label, 0.07)
    }

    ColumnLayout {
        id: column
        x: 6
        y: 6
        width: parent.width - 12
        spacing: 6

        Item {
            objectName: "cardImage:" + root.sourcePath
            Layout.fillWidth: true
            Layout.preferredHeight: width

            Rectangle {
                anchors.fill: parent
                radius: 11
                color: DesignRules.withAlpha(Theme.colors.label, 0.045)
                border.width: root.selected ? 2 : 1
                border.color: root.selected ? Theme.colors.coral : DesignRules.withAlpha(Theme.colors.label, 0.11)
            }
            AsyncThumb {
                anchors.fill: parent
                anchors.margins: 5
                visible: root.hasPreview
                source: root.previewUrl
                contentMode: "fit"
            }
            Column {
                anchors.centerIn: parent
                width: parent.width - 16
                visible: !root.hasPreview
                spacing: 7
                SymbolIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: root.isPromptOnly ? "sparkles.rectangle.stack" : "photo"
                    color: Theme.colors.tertiaryLabel
                    pixelSize: Theme.fonts.title2.pixelSize
                }
                Text {
                    objectName: "cardNoPreview:" + root.sourcePath
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.t("queueNoPreview")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: Theme.fonts.caption
                    color: Theme.colors.secondaryLabel
                }
            }
            Rectangle {
                objectName: "cardBadge:" + root.sourcePath
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 7
                width: Math.min(badgeText.implicitWidth + 14, parent.width - 14)
                height: badgeText.implicitHeight + 8
                radius: height / 2
                color: DesignRules.withAlpha(Theme.colors[root.look.badgeColor], root.look.badgeOpacity)
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 14)
                    text: root.statusText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Theme.fonts.caption2.family
                    font.pixelSize: Theme.fonts.caption2.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.colors[root.look.badgeTextColor]
                }
            }
            Rectangle {
                visible: root.selected
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.margins: 7
                width: check.implicitWidth
                height: width
                radius: width / 2
                color: Theme.colors.windowBackground
                SymbolIcon {
                    id: check
                    anchors.centerIn: parent
                    name: "checkmark.circle.fill"
                    color: Theme.colors.coral
                    pixelSize: Theme.fonts.title3.pixelSize
                }
            }
            PressArea {
                id: openArea
                objectName: "cardOpen:" + root.sourcePath
                focus: true
                Accessible.name: root.title + ", " + root.statusText
                onClicked: root.inSheet ? root.queue.openGalleryCard(root.sourcePath) : root.queue.openCard(root.sourcePath)
            }
            HoverTip {
                text: root.t("queueItemHelp")
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: 28
            spacing: 5

            QueueIconButton {
                objectName: "cardSelect:" + root.sourcePath
                Layout.alignment: Qt.AlignTop
                visible: root.queue.selectionMode
                enabled: root.queue.canEdit
                side: 28
                symbolSize: Theme.fonts.title3.pixelSize
                symbol: root.selected ? "checkmark.circle.fill" : "circle"
                tint: root.selected ? Theme.colors.coral : Theme.colors.secondaryLabel
                tip: root.t("selectImage")
                subject: root.title
                namedKey: "selectImageNamed"
                onClicked: root.queue.toggleSelection(root.sourcePath)
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 2
                Text {
                    objectName: "cardTitle:" + root.sourcePath
                    Layout.fillWidth: true
                    text: root.title
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    readonly property string elisionReason: "a file name can be any length"
                    maximumLineCount: 1
                    font.family: Theme.fonts.caption.family
                    font.pixelSize: Theme.fonts.caption.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.colors.label
                    HoverTip { text: root.isPromptOnly ? root.title : root.sourcePath }
                }
                Text {
                    objectName: "cardCounts:" + root.sourcePath
                    Layout.fillWidth: true
                    text: root.queue.countsLine(root.doneCount, root.expectedCount, root.failureCount, Localizer.language)
                    textFormat: Text.PlainText
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.round(Theme.fonts.caption2.pixelSize * 0.75)
                    elide: Text.ElideRight
                    font: Theme.fonts.caption2
                    color: Theme.colors[root.queue.countsColor(root.failureCount) + "Text"]
                }
            }
            QueueIconButton {
                objectName: "cardReveal:" + root.sourcePath
                Layout.alignment: Qt.AlignTop
                visible: !root.isPromptOnly
                enabled: root.queue.canEdit
                symbol: "folder"
                tint: Theme.colors.secondaryLabel
                tip: root.t("showFinder")
                subject: root.title
                namedKey: "showFinderNamed"
                onClicked: root.queue.revealSource(root.sourcePath)
            }
            QueueIconButton {
                objectName: "cardRegenerate:" + root.sourcePath
                Layout.alignment: Qt.AlignTop
                visible: !root.isPromptOnly && root.queue.canRegenerate
                enabled: root.queue.canEdit
                symbol: "wand.and.stars"
                tint: Theme.colors.secondaryLabel
                tip: root.t("regenerate")
                subject: root.title
                namedKey: "regenerateNamed"
                onClicked: root.queue.regenerateSource(root.sourcePath)
            }
            QueueIconButton {
                objectName: "cardRemove:" + root.sourcePath
                Layout.alignment: Qt.AlignTop
                visible: root.isPromptOnly
                enabled: root.queue.canEdit
                symbol: "minus.circle"
                tint: Theme.colors.red
                tip: root.t("remove")
                subject: root.title
                namedKey: "removeNamed"
                onClicked: root.queue.removeSource(root.sourcePath)
            }
        }
    }
}
