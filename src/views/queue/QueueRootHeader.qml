import QtQuick
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The header of an input root folder in the job list: select-all or remove, open folder, the
// folder's path, its image count and the fold chevron. Each button's spoken name says which folder
// it acts on, as the list holds one header per folder. The keys come to the header at its area,
// which a screen reader reads as the heading of the folder's section, with the folder, its count
// and its place, so that walking the list tells where each folder's rows begin.
FocusScope {
    id: root

    required property QueueViewModel queue
    required property string rootPath
    required property string title
    required property int imageCount
    required property bool selected
    required property bool collapsed
    // Where the header stands among the list's folders, as a screen reader tells it.
    required property string position
    // Whether Tab stops at the header's area and buttons; a click reaches the buttons either way.
    property bool tabStop: true
    readonly property int buttonFocus: tabStop ? Qt.StrongFocus : Qt.ClickFocus

    function t(key) {
        return Localizer.t(key, Localizer.language)
    }

    objectName: "rootHeader:" + rootPath
    implicitHeight: 32
    // Once the keys leave the header, its area is where they come back to.
    onActiveFocusChanged: {
        if (!activeFocus)
            area.focus = true;
    }

    PressArea {
        id: area
        objectName: "rootArea:" + root.rootPath
        focus: true
        focusPolicy: root.tabStop ? Qt.TabFocus : Qt.NoFocus
        AccessibleControl.role: Accessible.Heading
        Accessible.name: root.queue.sectionName(root.title, root.imageCount, Localizer.language)
        Accessible.description: root.position
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 5

        QueueIconButton {
            objectName: "rootSelectAll:" + root.rootPath
            focusPolicy: root.buttonFocus
            visible: root.queue.selectionMode
            symbol: root.selected ? "checkmark.circle.fill" : "circle"
            tint: root.selected ? Theme.colors.coral : Theme.colors.secondaryLabel
            tip: root.t("batchSelectHelp")
            subject: root.title
            namedKey: "selectImageNamed"
            onClicked: root.queue.toggleRootSelection(root.rootPath)
        }
        QueueIconButton {
            objectName: "rootRemove:" + root.rootPath
            focusPolicy: root.buttonFocus
            visible: !root.queue.selectionMode
            enabled: root.queue.canEdit
            symbol: "minus.circle"
            tint: Theme.colors.red
            tip: root.t("removePath")
            subject: root.title
            namedKey: "removeNamed"
            onClicked: root.queue.removeRoot(root.rootPath)
        }
        QueueIconButton {
            objectName: "rootOpenFolder:" + root.rootPath
            focusPolicy: root.buttonFocus
            symbol: "folder"
            tint: Theme.colors.secondaryLabel
            tip: root.t("openFolder")
            subject: root.title
            namedKey: "openFolderNamed"
            onClicked: root.queue.openRootFolder(root.rootPath)
        }
        Text {
            objectName: "rootPath:" + root.rootPath
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            readonly property string elisionReason: "a folder path can be any length"
            maximumLineCount: 1
            font: Theme.fonts.caption
            color: Theme.colors.label
            HoverTip { text: root.title }
        }
        Text {
            objectName: "rootCount:" + root.rootPath
            Layout.preferredWidth: 30
            horizontalAlignment: Text.AlignRight
            text: Localizer.number(root.imageCount, Localizer.language)
            textFormat: Text.PlainText
            font: Theme.fonts.caption
            color: Theme.colors.secondaryLabel
            HoverTip { text: root.t("folderGroupHelp") }
        }
        QueueIconButton {
            objectName: "rootChevron:" + root.rootPath
            focusPolicy: root.buttonFocus
            side: 24
            symbol: root.collapsed ? "chevron.right" : "chevron.down"
            tint: Theme.colors.secondaryLabel
            tip: root.t(root.collapsed ? "expandPath" : "collapsePath")
            subject: root.title
            namedKey: root.collapsed ? "expandNamed" : "collapseNamed"
            onClicked: root.queue.toggleRootCollapsed(root.rootPath)
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.colors.separator
    }

    HoverTip {
        text: root.t("folderGroupHelp")
    }
}
