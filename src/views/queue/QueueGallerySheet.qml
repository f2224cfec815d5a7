import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The large gallery of the queue as a modal sheet: the panel's search and selection in three
// columns of cards, the batch actions and Add to Queue. It presents its own image preview sheet.
Popup {
    id: root

    required property QueueViewModel queue

    function t(key) {
        return Localizer.t(key, Localizer.language)
    }

    objectName: "queueGallerySheet"
    parent: Overlay.overlay
    modal: true
    focus: true
    // Escape belongs to the topmost sheet alone, so it never closes the one underneath.
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: parent ? Math.min(parent.width - 40, Math.max(900, parent.width * 0.8)) : 900
    height: parent ? Math.min(parent.height - 40, Math.max(650, parent.height * 0.85)) : 650
    padding: 20
    AccessiblePopup.name: root.t("taskQueue")
    // Presented before it takes the focus, so the focus goes back to what opened it; it opens on
    // its first control.
    onAboutToShow: DialogStack.present(root)
    onOpened: closeIcon.forceActiveFocus()
    onClosed: {
        DialogStack.dismiss(root);
        queue.closeGallery();
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: root.opened && DialogStack.top === root
        onActivated: root.close()
    }

    background: Rectangle {
        radius: 14
        color: Theme.colors.windowBackground
        border.width: 1
        border.color: Theme.colors.separator
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.22)
    }

    contentItem: ColumnLayout {
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            SymbolIcon { name: "photo.stack"; pixelSize: Theme.fonts.title2.pixelSize }
            Text {
                objectName: "gallerySheetTitle"
                text: root.t("taskQueue")
                textFormat: Text.PlainText
                font.family: Theme.fonts.title2.family
                font.pixelSize: Theme.fonts.title2.pixelSize
                font.bold: true
                color: Theme.colors.label
            }
            Text {
                objectName: "gallerySheetCount"
                text: Localizer.number(root.queue.groupCount, Localizer.language)
                textFormat: Text.PlainText
                font: Theme.fonts.headline
                color: Theme.colors.secondaryLabel
            }
            Item { Layout.fillWidth: true }
            QueueIconButton {
                id: closeIcon
                objectName: "gallerySheetClose"
                bordered: true
                symbol: "xmark"
                tip: root.t("close")
                onClicked: root.close()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SearchField {
                objectName: "gallerySheetSearch"
                Layout.fillWidth: true
                Layout.maximumWidth: 430
                text: root.queue.search
                onTextChanged: root.queue.search = text
                placeholder: root.t("searchQueue")
                clearLabel: root.t("clearSearch")
                horizontalPadding: 10
                verticalPadding: 8
                cornerRadius: 10
                fill: DesignRules.withAlpha(Theme.colors.label, 0.055)
                strokeOpacity: 0
            }
            QueueTextButton {
                objectName: "gallerySheetSelectionMode"
                text: root.t("batchSelect")
                symbol: root.queue.selectionMode ? "checkmark.circle.fill" : "checkmark.circle"
                enabled: root.queue.sheetSelectionEnabled
                onClicked: root.queue.toggleSelectionMode()
                HoverTip { text: root.t("batchSelectHelp") }
            }
            Item { Layout.fillWidth: true }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                objectName: "gallerySheetEmpty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 420)
                visible: root.queue.groupCount === 0
                spacing: 10
                SymbolIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "photo.stack"
                    color: Theme.colors.tertiaryLabel
                    pixelSize: 34
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.t("taskQueue")
                    textFormat: Text.PlainText
                    font: Theme.fonts.title3
                    color: Theme.colors.label
                }
                Text {
                    objectName: "gallerySheetEmptyDescription"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.t(root.queue.sheetEmptyDescriptionKey)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.fonts.callout
                    color: Theme.colors.secondaryLabel
                }
            }

            QueueGalleryList {
                id: grid
                anchors.fill: parent
                visible: root.queue.groupCount > 0
                queue: root.queue
                inSheet: true
                columns: 3
                columnSpacing: 14
                rowSpacing: 14
                ScrollBar.vertical: ScrollBar {}
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.colors.separator
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                objectName: "gallerySheetSelectedCount"
                visible: root.queue.selectionMode
                text: root.queue.selectedCountLine
                textFormat: Text.PlainText
                font.family: Theme.fonts.callout.family
                font.pixelSize: Theme.fonts.callout.pixelSize
                font.weight: Font.DemiBold
                color: Theme.colors.label
            }
            QueueTextButton {
                objectName: "gallerySheetSelectAll"
                visible: root.queue.selectionMode
                enabled: root.queue.sheetSelectionEnabled
                text: root.t("selectAll")
                onClicked: root.queue.selectAll()
            }
            QueueTextButton {
                objectName: "gallerySheetInvert"
                visible: root.queue.selectionMode
                enabled: root.queue.sheetSelectionEnabled
                text: root.t("invertSelection")
                onClicked: root.queue.invertSelection()
            }
            QueueTextButton {
                objectName: "gallerySheetExclude"
                visible: root.queue.selectionMode
                enabled: root.queue.batchActionsEnabled
                destructive: true
                symbol: "minus.circle"
                text: root.t("batchRemove")
                onClicked: root.queue.excludeSelected()
            }
            QueueTextButton {
                objectName: "gallerySheetRegenerate"
                visible: root.queue.selectionMode && root.queue.canRegenerate
                enabled: root.queue.batchActionsEnabled
                symbol: "wand.and.stars"
                text: root.t("batchRegenerate")
                onClicked: root.queue.regenerateSelected()
            }
            Item { Layout.fillWidth: true }
            QueueTextButton {
                objectName: "gallerySheetAdd"
                prominent: true
                enabled: root.queue.addEnabled
                symbol: "plus.circle.fill"
                text: root.t("addQueue")
                onClicked: root.queue.addClicked()
            }
            // The pointer's Close at the foot of the sheet. Tab stops at the one at its head, the
            // sheet's first stop, which it would otherwise reach right after this one.
            QueueTextButton {
                objectName: "gallerySheetCloseButton"
                text: root.t("close")
                focusPolicy: Qt.NoFocus
                onClicked: root.close()
            }
        }
    }

    // The preview opened from a card of this sheet; over this sheet, it alone takes the keys.
    QueueImagePreviewSheet {
        objectName: "galleryPreviewSheet"
        preview: root.queue.galleryPreviewSheet
        onDismissed: root.queue.closeGalleryPreview()
        onKeysReturned: sourcePath => grid.returnKeysTo(sourcePath)
    }
}
