import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A menu of commands (ideas, presets, the queue's presentation) drawn like the choice menus: a
// rounded panel on the control background with a hairline outline; submenus look the same.
Menu {
    id: menu

    // True from the first time the menu opens: entries made by an Instantiator can wait for it,
    // so a page does not build menus nobody opened.
    property bool hasOpened

    padding: 5
    // As wide as its widest entry, so that no entry is cut.
    width: {
        let widest = 190;
        for (let index = 0; index < count; ++index) {
            const entry = itemAt(index);
            if (entry)
                widest = Math.max(widest, entry.implicitWidth);
        }
        return widest + leftPadding + rightPadding;
    }
    // A submenu made by addMenu() takes its row from here.
    delegate: PopupMenuItem {}
    onAboutToShow: hasOpened = true

    background: Rectangle {
        objectName: "popupMenuPanel"
        implicitWidth: 200
        radius: 8
        color: Theme.colors.controlBackground
        border.color: Theme.colors.separator
    }
}
