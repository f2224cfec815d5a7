pragma ComponentBehavior: Bound
import QtQuick
import Lumerant.Design
import Lumerant.Views

// The settings page's dialogs, over the whole page; their buttons go to the page.
Item {
    id: root

    required property SettingsPage page

    Repeater {
        model: root.page.dialogs

        delegate: InWindowDialog {
            required property var modelData
            objectName: "settingsDialog" + modelData.number
            presented: true
            title: modelData.title
            message: modelData.message
            icon: modelData.icon
            dialogStyle: modelData.style
            primaryTitle: modelData.primaryTitle
            primaryIcon: modelData.primaryIcon
            primaryIsDestructive: modelData.primaryIsDestructive
            secondaryTitle: modelData.secondaryTitle
            onPrimary: root.page.dialogPrimary(modelData.number)
            onSecondary: root.page.dialogSecondary(modelData.number)
        }
    }
}
