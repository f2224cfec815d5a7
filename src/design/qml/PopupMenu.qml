import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A menu of commands (ideas, presets, the queue's presentation) drawn like the choice menus: a
// rounded panel on the control background with a hairline outline; submenus look the same. Its
// keys are those of every menu: ↑ ↓ Home End Return Escape and type-ahead.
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

    MenuKeys {
        id: keys
    }

    contentItem: ListView {
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: menu.currentIndex
        // Holds the keys while no entry is highlighted; a highlighted entry hands them on here.
        focus: true
        Keys.onPressed: event => { event.accepted = keys.pressInMenu(event.key, event.modifiers, event.text, menu) }
        ScrollIndicator.vertical: ScrollIndicator {}
    }

    background: Rectangle {
        objectName: "popupMenuPanel"
        implicitWidth: 200
        radius: 8
        color: Theme.colors.controlBackground
        border.color: Theme.colors.separator
    }
}
