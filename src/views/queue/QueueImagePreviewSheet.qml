import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// One task of the queue in a modal sheet: its source beside one of its results, stepping through
// the tasks (up, down) and the results (left, right) by buttons or arrow keys, with open and
// reveal of the shown result. Open while `preview` is set; the topmost sheet holds the focus, so
// only it takes the keys.
Popup {
    id: root

    property QueuePreviewSheetModel preview: null

    signal dismissed
    // The keys went back to what opened the sheet; a grid of cards moves them on to the card of
    // the task shown last.
    signal keysReturned(string sourcePath)

    function t(key) {
        return Localizer.t(key, Localizer.language)
    }

    function fileUrl(url) {
        return url.toString().length > 0 ? url : ""
    }

    objectName: "queueImagePreviewSheet"
    parent: Overlay.overlay
    modal: true
    focus: true
    // Escape belongs to the topmost sheet alone, so it never closes the one underneath.
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: parent
    width: parent ? Math.min(parent.width - 32, Math.max(960, parent.width * 0.85)) : 960
    height: parent ? Math.min(parent.height - 32, Math.max(650, parent.height * 0.9)) : 650
    padding: 20
    onPreviewChanged: preview !== null ? open() : close()
    Component.onCompleted: if (preview !== null) open()
    AccessiblePopup.name: root.t("queuePreviewTitle")
    // Presented before it takes the focus, so the focus goes back to what opened it.
    onAboutToShow: DialogStack.present(root)
    onOpened: {
        panes.forceActiveFocus()
        preview.focused = true
    }
    onClosed: {
        const shown = preview !== null ? preview.shownSourcePath : "";
        DialogStack.dismiss(root)
        if (shown.length > 0)
            keysReturned(shown)
        if (preview !== null)
            dismissed()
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

    contentItem: FocusScope {
        id: content
        objectName: root.objectName + ".content"
        focus: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 14
            visible: root.preview !== null

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                SymbolIcon { name: "photo.on.rectangle"; pixelSize: Theme.fonts.title2.pixelSize }
                Text {
                    objectName: "queuePreviewSheetTitle"
                    text: root.t("queuePreviewTitle")
                    textFormat: Text.PlainText
                    font.family: Theme.fonts.title2.family
                    font.pixelSize: Theme.fonts.title2.pixelSize
                    font.bold: true
                    color: Theme.colors.label
                }
                Text {
                    objectName: root.objectName + ".taskName"
                    Layout.fillWidth: true
                    text: root.preview ? root.preview.title : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font: Theme.fonts.callout
                    color: Theme.colors.secondaryLabel
                }
                Text {
                    objectName: root.objectName + ".status"
                    text: root.preview ? root.t(root.preview.statusKey) : ""
                    textFormat: Text.PlainText
                    font.family: Theme.fonts.callout.family
                    font.pixelSize: Theme.fonts.callout.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.colors.secondaryLabel
                }
                QueueIconButton {
                    objectName: root.objectName + ".close"
                    bordered: true
                    symbol: "xmark"
                    tip: root.t("close")
                    onClicked: root.close()
                }
            }

            // Where the arrow keys go, a stop of Tab between the header and the step buttons, its
            // ring around the two pictures they step through. Named as the sheet's title reads,
            // and described by the task it shows and its place among the tasks, told again at each
            // step. An item of its own around the panes' row, which would take the ring for one
            // more of the items it lays out.
            Item {
                id: panes
                objectName: root.objectName + ".panes"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 210
                implicitHeight: paneRow.implicitHeight
                focus: true
                activeFocusOnTab: true
                Accessible.name: root.t("queuePreviewTitle")
                Accessible.description: root.preview ? root.preview.spokenTask : ""
                Keys.onPressed: event => { event.accepted = root.preview !== null && root.preview.handleKey(event.key) }
                onActiveFocusChanged: if (root.preview !== null) root.preview.focused = activeFocus

                // A click on the pictures gives them the keys again.
                TapHandler {
                    onTapped: panes.forceActiveFocus()
                }

                RowLayout {
                    id: paneRow
                    anchors.fill: parent
                    spacing: 14
                    ImagePreviewPane {
                        objectName: root.objectName + ".source"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: 210
                        title: root.t("queueOriginalPreview")
                        source: root.preview ? root.fileUrl(root.preview.sourceUrl) : ""
                        emptyText: root.t("queueNoOriginalPreview")
                        icon: "photo.on.rectangle"
                        emptyIcon: "photo.badge.exclamationmark"
                    }
                    Rectangle {
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        color: Theme.colors.separator
                    }
                    ImagePreviewPane {
                        objectName: root.objectName + ".result"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: 210
                        title: root.t("queueGeneratedPreview")
                        source: root.preview ? root.fileUrl(root.preview.currentOutputUrl) : ""
                        emptyText: root.t("queueNoGeneratedResults")
                        icon: "photo.on.rectangle"
                        emptyIcon: "photo.badge.exclamationmark"
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                QueueIconButton {
                    objectName: root.objectName + ".previousTask"
                    side: 28
                    symbolSize: Theme.fonts.title2.pixelSize
                    symbol: "chevron.up.circle.fill"
                    enabled: root.preview ? root.preview.canPreviousTask : false
                    tip: root.t("previousTask")
                    onClicked: { root.preview.moveTask(-1); panes.forceActiveFocus() }
                }
                QueueIconButton {
                    objectName: root.objectName + ".nextTask"
                    side: 28
                    symbolSize: Theme.fonts.title2.pixelSize
                    symbol: "chevron.down.circle.fill"
                    enabled: root.preview ? root.preview.canNextTask : false
                    tip: root.t("nextTask")
                    onClicked: { root.preview.moveTask(1); panes.forceActiveFocus() }
                }
                Text {
                    objectName: root.objectName + ".taskCounter"
                    Layout.minimumWidth: 68
                    // Read out as it shows: where the arrows have taken the preview.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    horizontalAlignment: Text.AlignHCenter
                    text: root.preview ? root.preview.taskCounter : ""
                    textFormat: Text.PlainText
                    font: Theme.fonts.headline
                    color: Theme.colors.label
                }
                Rectangle {
                    Layout.preferredWidth: 1
                    Layout.preferredHeight: 26
                    color: Theme.colors.separator
                }
                QueueIconButton {
                    objectName: root.objectName + ".previousResult"
                    side: 28
                    symbolSize: Theme.fonts.title2.pixelSize
                    symbol: "chevron.left.circle.fill"
                    enabled: root.preview ? root.preview.canPreviousResult : false
                    tip: root.t("previousImage")
                    onClicked: { root.preview.moveResult(-1); panes.forceActiveFocus() }
                }
                Text {
                    objectName: root.objectName + ".resultCounter"
                    Layout.minimumWidth: 68
                    // Read out as it shows: where the arrows have taken the preview.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    horizontalAlignment: Text.AlignHCenter
                    text: root.preview ? root.preview.resultCounter : ""
                    textFormat: Text.PlainText
                    font: Theme.fonts.headline
                    color: Theme.colors.label
                }
                QueueIconButton {
                    objectName: root.objectName + ".nextResult"
                    side: 28
                    symbolSize: Theme.fonts.title2.pixelSize
                    symbol: "chevron.right.circle.fill"
                    enabled: root.preview ? root.preview.canNextResult : false
                    tip: root.t("nextImage")
                    onClicked: { root.preview.moveResult(1); panes.forceActiveFocus() }
                }
                Item { Layout.fillWidth: true }
                QueueTextButton {
                    objectName: root.objectName + ".openResult"
                    visible: root.preview !== null && root.preview.currentOutputUrl.toString().length > 0
                    symbol: "arrow.up.forward.app"
                    text: root.t("openImage")
                    onClicked: root.preview.openResult()
                }
                QueueTextButton {
                    objectName: root.objectName + ".revealResult"
                    visible: root.preview !== null && root.preview.currentOutputUrl.toString().length > 0
                    symbol: "folder"
                    text: root.t("showResultFinder")
                    onClicked: root.preview.revealResult()
                }
            }

            Row {
                Layout.fillWidth: true
                spacing: 6
                SymbolIcon { name: "keyboard"; color: Theme.colors.secondaryLabel; pixelSize: Theme.fonts.caption.pixelSize }
                Text {
                    objectName: root.objectName + ".keyboardHelp"
                    width: parent.width - 24
                    text: root.t("keyboardNavigationHelp")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: Theme.fonts.caption
                    color: Theme.colors.secondaryLabel
                }
            }
        }
    }
}
