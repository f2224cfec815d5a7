import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.App

// The application's command menu, built from the command table; the shortcuts themselves live in
// the window so that they also work while the menu is closed. Drawn as the design system's menu.
PopupMenu {
    id: menu

    objectName: "commandMenu"
    title: Localizer.t(Commands.titleKey, Localizer.language)
    // As wide as the widest entry, label and shortcut side by side.
    width: {
        let widest = 0;
        for (let index = 0; index < count; ++index) {
            const entry = itemAt(index);
            widest = Math.max(widest, entry.contentItem.implicitWidth + entry.leftPadding + entry.rightPadding);
        }
        return widest + leftPadding + rightPadding;
    }

    Component {
        id: commandItem

        PopupMenuItem {
            id: item

            required property var entry

            objectName: "command_" + entry.labelKey
            text: Localizer.t(entry.labelKey, Localizer.language)
            // Quitting asks first, as every way of quitting does.
            onTriggered: entry.quit ? QuitController.requestQuit() : Commands.trigger(entry.index)

            contentItem: RowLayout {
                spacing: 24

                Text {
                    Layout.fillWidth: true
                    text: item.text
                    font: Theme.fonts.body
                    color: item.highlighted ? Theme.colors.white : Theme.colors.label
                }

                Text {
                    text: item.entry.shortcutText
                    font: Theme.fonts.body
                    color: item.highlighted ? Theme.colors.white : Theme.colors.secondaryLabel
                }
            }
        }
    }

    Component {
        id: dividerItem

        MenuSeparator {}
    }

    Component.onCompleted: {
        for (const entry of Commands.entries)
            menu.addItem(entry.divider ? dividerItem.createObject(menu.contentItem) : commandItem.createObject(menu.contentItem, {"entry": entry}));
        menu.addItem(dividerItem.createObject(menu.contentItem));
        const quit = {"labelKey": Commands.quitLabelKey, "shortcutText": Commands.quitShortcutText, "quit": true};
        menu.addItem(commandItem.createObject(menu.contentItem, {"entry": quit}));
    }
}
