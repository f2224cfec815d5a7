import QtQuick
import QtQuick.Layouts
import Lumerant.Design

// The queue panel's header: the title with the waiting count, then the presentation menu, the
// gallery, rescan, tools and clear buttons as the model offers them.
ColumnLayout {
    id: root

    required property var model
    readonly property var controls: model.header

    function t(key) {
        return Localizer.t(key, Localizer.language)
    }

    objectName: "queuePanelHeader"
    spacing: 6

    // Anchored rather than a row layout: the layout kept the waiting count at its first width
    // when only the count's text changed ("…1 / ∞" with room to spare).
    Item {
        Layout.fillWidth: true
        implicitHeight: Math.max(title.implicitHeight, waitingText.implicitHeight)

        Item {
            id: title
            objectName: "queueTitle"
            anchors.left: parent.left
            anchors.right: waitingText.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            implicitHeight: titleRow.implicitHeight
            Row {
                id: titleRow
                width: parent.width
                spacing: 6
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "photo.stack"
                    pixelSize: Theme.fonts.headline.pixelSize
                }
                Text {
                    objectName: "queueTitleText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - 24)
                    text: root.t("taskQueue")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.round(Theme.fonts.headline.pixelSize * 0.68)
                    font: Theme.fonts.headline
                    color: Theme.colors.label
                }
            }
            HoverTip {
                objectName: "queueTitleTip"
                text: root.t(root.controls.titleTipKey)
            }
        }

        Text {
            id: waitingText
            objectName: "queueWaitingCount"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            // The title keeps at least 60 points.
            width: Math.min(implicitWidth, root.width * 0.55, parent.width - 66)
            text: root.model.waitingCount
            textFormat: Text.PlainText
            // No shrinking to fit: a text once shrunk while the header was laid out narrow stayed
            // shrunk and cut after the header had grown.
            elide: Text.ElideLeft
            font.family: Theme.fonts.caption.family
            font.pixelSize: Theme.fonts.caption.pixelSize
            color: Theme.colors.secondaryLabel
            HoverTip { text: root.t("waitingHelp") }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 4

        Item { Layout.fillWidth: true }

        QueueViewMenu {
            visible: root.controls.showsPresentationMenu
            model: root.model
        }
        QueueIconButton {
            objectName: "queueGalleryButton"
            visible: root.controls.showsGalleryButton
            enabled: root.controls.galleryEnabled
            bordered: true
            symbol: "arrow.up.left.and.arrow.down.right"
            tip: root.t("expandQueueGallery")
            onClicked: root.model.openGallery()
        }
        QueueIconButton {
            objectName: "queueRescanButton"
            visible: root.controls.showsRescan
            enabled: root.controls.rescanEnabled
            bordered: true
            symbol: "arrow.clockwise"
            tip: root.t("refreshQueueHelp")
            onClicked: root.model.rescan()
        }
        QueueIconButton {
            objectName: "queueToolsButton"
            bordered: true
            symbol: root.controls.toolsSymbol
            tip: root.t(root.controls.toolsTipKey)
            onClicked: root.model.toggleTools()
        }
        QueueIconButton {
            objectName: "queueClearButton"
            visible: root.controls.showsClear
            enabled: root.controls.clearEnabled
            symbol: "trash"
            tint: Theme.colors.red
            tip: root.t("clearBatch")
            onClicked: root.model.clearBatch()
        }
    }
}
