import QtQuick
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// One row of the job list: a source image's task or the prompt-only task, with its counts, status
// and error lines, and its remove or selection control, reveal and regenerate buttons. A click on
// the row selects its source (the model ignores the prompt-only row); so do Space and Return on its
// area, where the keys come to the row.
FocusScope {
    id: root

    required property QueueViewModel queue
    required property string sourcePath
    required property bool isPromptOnly
    required property string title
    required property string status
    required property int doneCount
    required property int expectedCount
    required property int failureCount
    required property list<string> errorLines
    required property url sourceUrl
    required property bool selected
    required property bool highlighted
    // Where the row stands in the list, as a screen reader tells it.
    required property string position
    // Whether Tab stops at the row's area and buttons; a click reaches the buttons either way.
    property bool tabStop: true
    readonly property int buttonFocus: tabStop ? Qt.StrongFocus : Qt.ClickFocus

    readonly property queueStatusStyle look: queue.statusLook(status)
    readonly property string actionSubject: queue.actionSubject(isPromptOnly, title, Localizer.language)

    function t(key) {
        return Localizer.t(key, Localizer.language)
    }

    objectName: "sourceRow:" + sourcePath
    implicitHeight: Math.max(row.implicitHeight, queue.thumbSize) + 8
    // Once the keys leave the row, its area is where they come back to, whichever of its buttons
    // they left from.
    onActiveFocusChanged: {
        if (!activeFocus)
            area.focus = true;
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: root.highlighted ? DesignRules.withAlpha(Theme.colors.coral, 0.08) : "transparent"
    }

    // To a screen reader, an entry of the list, read with its place and what the row shows of its
    // task.
    PressArea {
        id: area
        objectName: "rowArea:" + root.sourcePath
        focus: true
        focusPolicy: root.tabStop ? Qt.TabFocus : Qt.NoFocus
        AccessibleControl.role: Accessible.ListItem
        Accessible.name: root.title
        Accessible.description: root.queue.rowDescription(root.position, root.status, root.doneCount, root.expectedCount,
                                                          root.failureCount, root.errorLines, Localizer.language)
        Accessible.selected: root.selected
        onClicked: root.queue.rowClicked(root.sourcePath)
    }

    RowLayout {
        id: row
        x: 0
        y: 4
        width: parent.width
        spacing: 7

        QueueIconButton {
            objectName: "rowSelect:" + root.sourcePath
            focusPolicy: root.buttonFocus
            Layout.alignment: Qt.AlignTop
            visible: root.queue.selectionMode
            symbol: root.selected ? "checkmark.circle.fill" : "circle"
            tint: root.selected ? Theme.colors.coral : Theme.colors.secondaryLabel
            tip: root.t("selectImage")
            subject: root.actionSubject
            namedKey: "selectImageNamed"
            onClicked: root.queue.toggleSelection(root.sourcePath)
        }
        QueueIconButton {
            objectName: "rowRemove:" + root.sourcePath
            focusPolicy: root.buttonFocus
            Layout.alignment: Qt.AlignTop
            visible: !root.queue.selectionMode
            enabled: root.queue.canEdit
            symbol: "minus.circle"
            tint: Theme.colors.secondaryLabel
            tip: root.t("remove")
            subject: root.actionSubject
            namedKey: "removeNamed"
            onClicked: root.queue.removeSource(root.sourcePath)
        }

        Item {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: root.queue.thumbSize
            Layout.preferredHeight: root.queue.thumbSize

            Rectangle {
                anchors.fill: parent
                visible: root.isPromptOnly
                radius: 7
                color: Theme.colors.quaternaryLabel
                SymbolIcon {
                    anchors.centerIn: parent
                    name: "sparkles.rectangle.stack"
                    pixelSize: Theme.fonts.title.pixelSize
                }
            }
            AsyncThumb {
                anchors.fill: parent
                visible: !root.isPromptOnly
                source: root.sourceUrl
                contentMode: "fill"
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 3

            Text {
                objectName: "rowTitle:" + root.sourcePath
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                readonly property string elisionReason: "a file name can be any length"
                maximumLineCount: 1
                font: Theme.fonts.body
                color: Theme.colors.label
            }
            Text {
                objectName: "rowCounts:" + root.sourcePath
                Layout.fillWidth: true
                text: root.queue.countsLine(root.doneCount, root.expectedCount, root.failureCount, Localizer.language)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.fonts.caption2
                color: Theme.colors[root.queue.countsColor(root.failureCount) + "Text"]
            }
            Text {
                objectName: "rowStatus:" + root.sourcePath
                Layout.fillWidth: true
                text: root.t(root.look.key)
                textFormat: Text.PlainText
                font: Theme.fonts.caption2
                color: Theme.colors[root.look.rowColor + "Text"]
            }
            Repeater {
                model: root.errorLines
                delegate: TextEdit {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font: Theme.fonts.caption2
                    color: Theme.colors.failureText
                }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            visible: !root.isPromptOnly
            spacing: 10
            QueueIconButton {
                objectName: "rowReveal:" + root.sourcePath
                focusPolicy: root.buttonFocus
                symbol: "folder"
                tint: Theme.colors.secondaryLabel
                tip: root.t("showFinder")
                subject: root.actionSubject
                namedKey: "showFinderNamed"
                onClicked: root.queue.revealSource(root.sourcePath)
            }
            QueueIconButton {
                objectName: "rowRegenerate:" + root.sourcePath
                focusPolicy: root.buttonFocus
                visible: root.queue.canRegenerate
                enabled: root.queue.canEdit
                symbol: "wand.and.stars"
                tint: Theme.colors.secondaryLabel
                tip: root.t("regenerate")
                subject: root.actionSubject
                namedKey: "regenerateNamed"
                onClicked: root.queue.regenerateSource(root.sourcePath)
            }
        }
    }

    HoverTip {
        text: root.t("queueItemHelp")
    }
}
