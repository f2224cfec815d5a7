import QtQuick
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
    // Where the card stands among the tasks, as a screen reader tells it.
    property string position
    // Whether Tab stops at the card's controls; a click reaches them either way.
    property bool tabStop: true
    readonly property int buttonFocus: tabStop ? Qt.StrongFocus : Qt.ClickFocus

    readonly property queueStatusStyle look: queue.statusLook(status)
    readonly property string actionSubject: queue.actionSubject(isPromptOnly, title, Localizer.language)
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

    // Placed by hand rather than by layouts, and what a card seldom shows (the selection mark, the
    // buttons a task does not offer) made only when shown: a grid scrolled
    // through thousands of tasks makes a card for each.
    Item {
        id: column
        x: 6
        y: 6
        width: parent.width - 12
        implicitHeight: imageArea.height + 6 + bottomRow.height

        Item {
            id: imageArea
            objectName: "cardImage:" + root.sourcePath
            // Whole pixels, as a layout would place it.
            width: Math.round(parent.width)
            height: width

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
            Loader {
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.margins: 7
                active: root.selected
                sourceComponent: Rectangle {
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
            }
            PressArea {
                id: openArea
                objectName: "cardOpen:" + root.sourcePath
                focus: true
                focusPolicy: root.tabStop ? Qt.TabFocus : Qt.NoFocus
                Accessible.name: root.queue.cardName(root.title, root.status, Localizer.language)
                Accessible.description: root.position
                onClicked: root.inSheet ? root.queue.openGalleryCard(root.sourcePath) : root.queue.openCard(root.sourcePath)
            }
            HoverTip {
                text: root.t("queueItemHelp")
            }
        }

        // The task's name on a line as wide as the card, so that a file name reads whole in a
        // narrow grid; below it the counts beside the task's buttons; the selection mark before
        // both. A row at least 28 high.
        Item {
            id: bottomRow
            y: imageArea.height + 6
            width: Math.round(parent.width)
            height: Math.max(28, texts.implicitHeight, buttons.y + buttons.height)

            Loader {
                id: selectButton
                active: root.queue.selectionMode
                visible: active
                sourceComponent: QueueIconButton {
                    objectName: "cardSelect:" + root.sourcePath
                    focusPolicy: root.buttonFocus
                    enabled: root.queue.canEdit
                    side: 28
                    symbolSize: Theme.fonts.title3.pixelSize
                    symbol: root.selected ? "checkmark.circle.fill" : "circle"
                    tint: root.selected ? Theme.colors.coral : Theme.colors.secondaryLabel
                    tip: root.t("selectImage")
                    subject: root.actionSubject
                    namedKey: "selectImageNamed"
                    onClicked: root.queue.toggleSelection(root.sourcePath)
                }
            }
            Column {
                id: texts
                x: selectButton.visible ? selectButton.width + 5 : 0
                width: (buttons.width > 0 ? buttons.x - 5 : parent.width) - x
                spacing: 2
                Text {
                    id: titleText
                    objectName: "cardTitle:" + root.sourcePath
                    width: bottomRow.width - texts.x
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
                    width: parent.width
                    text: root.queue.countsLine(root.doneCount, root.expectedCount, root.failureCount, Localizer.language)
                    textFormat: Text.PlainText
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.round(Theme.fonts.caption2.pixelSize * 0.75)
                    elide: Text.ElideRight
                    font: Theme.fonts.caption2
                    color: Theme.colors[root.queue.countsColor(root.failureCount) + "Text"]
                }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                y: titleText.height + texts.spacing
                spacing: 5

                Loader {
                    active: !root.isPromptOnly
                    visible: active
                    sourceComponent: QueueIconButton {
                        objectName: "cardReveal:" + root.sourcePath
                        focusPolicy: root.buttonFocus
                        enabled: root.queue.canEdit
                        symbol: "folder"
                        tint: Theme.colors.secondaryLabel
                        tip: root.t("showFinder")
                        subject: root.actionSubject
                        namedKey: "showFinderNamed"
                        onClicked: root.queue.revealSource(root.sourcePath)
                    }
                }
                Loader {
                    active: !root.isPromptOnly && root.queue.canRegenerate
                    visible: active
                    sourceComponent: QueueIconButton {
                        objectName: "cardRegenerate:" + root.sourcePath
                        focusPolicy: root.buttonFocus
                        enabled: root.queue.canEdit
                        symbol: "wand.and.stars"
                        tint: Theme.colors.secondaryLabel
                        tip: root.t("regenerate")
                        subject: root.actionSubject
                        namedKey: "regenerateNamed"
                        onClicked: root.queue.regenerateSource(root.sourcePath)
                    }
                }
                Loader {
                    active: root.isPromptOnly
                    visible: active
                    sourceComponent: QueueIconButton {
                        objectName: "cardRemove:" + root.sourcePath
                        focusPolicy: root.buttonFocus
                        enabled: root.queue.canEdit
                        symbol: "minus.circle"
                        tint: Theme.colors.red
                        tip: root.t("remove")
                        subject: root.actionSubject
                        namedKey: "removeNamed"
                        onClicked: root.queue.removeSource(root.sourcePath)
                    }
                }
            }
        }
    }
}
