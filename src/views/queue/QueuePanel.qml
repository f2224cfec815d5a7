import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The task queue column of a creation workspace: header, batch tools with the search, the job
// list or its empty state, and the add button or the prompt queue's hint; takes dropped files and
// folders, and presents the gallery sheet and the workspace's image preview sheet.
Item {
    id: root

    required property QueueViewModel queue

    function t(key) {
        return Localizer.t(key, Localizer.language)
    }

    objectName: "queuePanel"

    Binding {
        target: root.queue
        property: "language"
        value: Localizer.language
    }

    Rectangle {
        objectName: "queuePanelSurface"
        anchors.fill: parent
        radius: 22
        color: Theme.dark ? Qt.rgba(0.16, 0.155, 0.15, 0.78) : Qt.rgba(1, 1, 1, 0.72)
        border.width: 1
        border.color: DesignRules.withAlpha(Theme.colors.label, 0.09)

        Rectangle {
            objectName: "queueDropTint"
            anchors.fill: parent
            radius: 12
            color: root.queue.showsDropHighlight ? DesignRules.withAlpha(Theme.colors.gray, 0.24) : "transparent"
            Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.InOutQuad } }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        QueuePanelHeader {
            Layout.fillWidth: true
            model: root.queue
        }

        Rectangle {
            objectName: "queueBatchTools"
            Layout.fillWidth: true
            visible: root.queue.showsBatchTools
            implicitHeight: tools.implicitHeight + 8
            radius: 8
            color: Theme.colors.quaternaryLabel

            ColumnLayout {
                id: tools
                x: 4
                y: 4
                width: parent.width - 8
                spacing: 6

                Flow {
                    objectName: "queueSelectionToolbar"
                    Layout.fillWidth: true
                    spacing: 6

                    QueueTextButton {
                        objectName: "queueSelectionToggle"
                        text: root.t("batchSelect")
                        symbol: root.queue.selectionMode ? "checkmark.circle.fill" : "checkmark.circle"
                        onClicked: root.queue.toggleSelectionMode()
                        HoverTip { text: root.t("batchSelectHelp") }
                    }
                    Text {
                        objectName: "queueSelectedCount"
                        visible: root.queue.selectionMode
                        height: 24
                        verticalAlignment: Text.AlignVCenter
                        text: Localizer.number(root.queue.targetCount, Localizer.language)
                        textFormat: Text.PlainText
                        font: Theme.fonts.caption
                        color: Theme.colors.label
                        HoverTip { text: root.t("selectedCountHelp") }
                    }
                    QueueTextButton {
                        objectName: "queueSelectAll"
                        visible: root.queue.selectionMode
                        text: root.t("selectAll")
                        onClicked: root.queue.selectAll()
                        HoverTip { text: root.t("selectAllHelp") }
                    }
                    QueueTextButton {
                        objectName: "queueInvertSelection"
                        visible: root.queue.selectionMode
                        text: root.t("invertSelection")
                        onClicked: root.queue.invertSelection()
                        HoverTip { text: root.t("invertSelectionHelp") }
                    }
                    QueueTextButton {
                        objectName: "queueExcludeSelected"
                        visible: root.queue.selectionMode
                        enabled: root.queue.batchActionsEnabled
                        destructive: true
                        symbol: "minus.circle"
                        text: root.t("batchRemove")
                        onClicked: root.queue.excludeSelected()
                        HoverTip { text: root.t("batchRemove") }
                    }
                    QueueTextButton {
                        objectName: "queueRegenerateSelected"
                        visible: root.queue.selectionMode && root.queue.canRegenerate
                        enabled: root.queue.batchActionsEnabled
                        symbol: "wand.and.stars"
                        text: root.t("batchRegenerate")
                        onClicked: root.queue.regenerateSelected()
                        HoverTip { text: root.t("batchRegenerate") }
                    }
                }

                SearchField {
                    objectName: "queueSearchField"
                    Layout.fillWidth: true
                    text: root.queue.search
                    onTextChanged: root.queue.search = text
                    placeholder: root.t("searchQueue")
                    clearLabel: root.t("clearSearch")
                    horizontalPadding: 8
                    verticalPadding: 6
                    cornerRadius: 7
                    fill: DesignRules.withAlpha(Theme.colors.windowBackground, 0.55)
                    strokeOpacity: 0
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Item {
                objectName: "queueEmptyState"
                anchors.fill: parent
                visible: root.queue.groupCount === 0
                Accessible.name: root.t("taskQueue")

                Column {
                    anchors.centerIn: parent
                    width: parent.width - 16
                    spacing: 8
                    SymbolIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "square.and.arrow.down"
                        color: Theme.colors.tertiaryLabel
                        pixelSize: 30
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: root.t("taskQueue")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.fonts.headline
                        color: Theme.colors.label
                    }
                    Text {
                        objectName: "queueEmptyDescription"
                        width: parent.width
                        visible: root.queue.emptyDescriptionKey.length > 0
                        horizontalAlignment: Text.AlignHCenter
                        text: visible ? root.t(root.queue.emptyDescriptionKey) : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.fonts.callout
                        color: Theme.colors.secondaryLabel
                    }
                }
                PressArea {
                    objectName: "queueEmptyStateArea"
                    Accessible.name: root.t("taskQueue")
                    onClicked: root.queue.emptyStateClicked()
                }
            }

            QueueJobList {
                id: jobList
                anchors.fill: parent
                visible: root.queue.groupCount > 0
                queue: root.queue
            }
        }

        QueueTextButton {
            objectName: "queueAddButton"
            Layout.fillWidth: true
            visible: root.queue.supportsImageInput
            enabled: root.queue.addEnabled
            prominent: true
            large: true
            symbol: "plus.circle.fill"
            text: root.t("addQueue")
            onClicked: root.queue.addClicked()
            HoverTip { text: root.t("addQueueHelp") }
        }

        RowLayout {
            objectName: "queuePromptHint"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            visible: !root.queue.supportsImageInput
            spacing: 6
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                name: "text.bubble"
                color: Theme.colors.secondaryLabel
                pixelSize: Theme.fonts.caption.pixelSize
            }
            Text {
                Layout.fillWidth: true
                text: root.t("promptTaskQueueHelp")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.fonts.caption
                color: Theme.colors.secondaryLabel
            }
        }
    }

    Rectangle {
        objectName: "queueDropIndicator"
        anchors.fill: parent
        visible: root.queue.showsDropHighlight
        radius: 22
        color: "transparent"
        border.width: 2
        border.color: Theme.colors.coral

        Rectangle {
            anchors.centerIn: parent
            width: Math.min(dropLabel.implicitWidth + 24, parent.width - 16)
            height: dropLabel.implicitHeight + 24
            radius: height / 2
            color: Theme.colors.windowBackground
            Row {
                id: dropLabel
                anchors.centerIn: parent
                spacing: 6
                SymbolIcon { name: "plus.circle.fill"; pixelSize: Theme.fonts.headline.pixelSize; color: Theme.colors.coral }
                Text {
                    text: root.t("dropToQueue")
                    textFormat: Text.PlainText
                    font: Theme.fonts.headline
                    color: Theme.colors.label
                }
            }
        }
    }

    DropArea {
        objectName: "queueDropArea"
        anchors.fill: parent
        onEntered: drag => {
            root.queue.dragOver(true)
            drag.accepted = root.queue.dropTargeted
        }
        onExited: root.queue.dragOver(false)
        onDropped: drop => {
            drop.accepted = root.queue.drop(drop.urls)
        }
    }

    // The sheets are made the first time they are asked for and kept from then on: most sessions
    // never open them, and the window's first frame need not wait for them.
    function showGallery() {
        gallerySheetLoader.active = root.queue.galleryPresented || gallerySheetLoader.active;
        const sheet = gallerySheetLoader.item as QueueGallerySheet;
        if (sheet === null)
            return;
        if (root.queue.galleryPresented)
            sheet.open();
        else
            sheet.close();
    }

    function showPreviewSheet() {
        previewSheetLoader.active = root.queue.previewSheet !== null || previewSheetLoader.active;
    }

    Component.onCompleted: {
        showGallery();
        showPreviewSheet();
    }

    Connections {
        target: root.queue

        function onGalleryPresentedChanged() {
            root.showGallery();
        }

        function onPreviewSheetChanged() {
            root.showPreviewSheet();
        }
    }

    Loader {
        id: gallerySheetLoader
        active: false
        Component.onCompleted: setSource("QueueGallerySheet.qml", { queue: root.queue })
    }

    Loader {
        id: previewSheetLoader
        active: false
        source: "QueueImagePreviewSheet.qml"
        onLoaded: {
            const sheet = item as QueueImagePreviewSheet;
            sheet.objectName = "workspacePreviewSheet";
            sheet.dismissed.connect(root.queue.closePreview);
            sheet.keysReturned.connect(jobList.returnKeysTo);
            sheet.preview = Qt.binding(() => root.queue.previewSheet);
        }
    }
}
