pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Lumerant.Design

// The pop-up list of a menu button, made anew on every click from rows of DesignRules
// (options with check marks, disabled group headers, separators). Emits `chosen` with the value.
// The pointer and the keys (↑ ↓ Home End Return Space Escape and type-ahead) move one highlight,
// which starts on the checked option; the highlighted row holds the focus. Assistive technology
// reads the rows as the menu's items, headers disabled, and can press them. It opens inside the
// window, below its button where there is room (Popover).
Popover {
    id: menu

    property var rows: []
    // The setting it chooses, which a screen reader reads it as: the menu button's own label.
    property string title
    // Where the focus was when the menu opened: it goes back there, so Tab carries on from the button.
    property Item focusBefore
    signal chosen(string value)

    // Closed before the choice is told: a choice may rebuild the button that owns this menu, and
    // the menu with it.
    function choose(index) {
        const value = menu.rows[index].value;
        menu.close();
        menu.chosen(value);
    }

    objectName: "choiceMenu"
    padding: 5
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    AccessiblePopup.name: title
    onAboutToShow: {
        focusBefore = rowList.Window.activeFocusItem;
        keys.highlighted = keys.checkedRow(rows);
    }
    onOpened: rowList.focusHighlighted()
    onClosed: if (focusBefore) focusBefore.forceActiveFocus()

    MenuKeys {
        id: keys
        onHighlightedChanged: rowList.focusHighlighted()
        onActivated: row => menu.choose(row)
        onCloseRequested: menu.close()
    }

    background: Rectangle {
        radius: 8
        color: Theme.colors.controlBackground
        border.color: Theme.colors.separator
    }

    contentItem: Column {
        id: rowList

        function focusHighlighted() {
            const row = rowRepeater.itemAt(keys.highlighted);
            if (row && menu.opened)
                row.forceActiveFocus();
            else
                rowList.forceActiveFocus();
        }

        focus: true
        Keys.onPressed: event => { event.accepted = keys.press(event.key, event.modifiers, event.text, menu.rows) }

        Repeater {
            id: rowRepeater
            model: menu.rows

            delegate: Item {
                id: row

                required property var modelData
                required property int index
                readonly property bool option: modelData.kind === "option"
                readonly property bool highlighted: option && keys.highlighted === index

                objectName: "choiceMenuRow" + index
                width: Math.max(menu.width - 10, label.implicitWidth + 40)
                height: modelData.kind === "separator" ? 9 : 24
                enabled: option
                Accessible.role: modelData.kind === "separator" ? Accessible.Separator : Accessible.MenuItem
                Accessible.name: modelData.title
                Accessible.checkable: option
                Accessible.checked: option && modelData.checked
                Accessible.onPressAction: menu.choose(row.index)

                Rectangle {
                    anchors.centerIn: parent
                    visible: row.modelData.kind === "separator"
                    width: parent.width - 8
                    height: 1
                    color: Theme.colors.separator
                }

                Rectangle {
                    anchors.fill: parent
                    radius: 4
                    visible: row.highlighted
                    color: DesignRules.withAlpha(Theme.colors.coral, 0.85)
                }

                SymbolIcon {
                    objectName: "choiceMenuCheck" + row.index
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.option && row.modelData.checked
                    name: "checkmark"
                    color: row.highlighted ? "white" : Theme.colors.label
                    pixelSize: Theme.fonts.caption.pixelSize
                }

                Text {
                    id: label
                    x: row.option ? 26 : 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.modelData.kind !== "separator"
                    text: row.modelData.title
                    font.family: Theme.fonts.body.family
                    font.pixelSize: row.option ? Theme.fonts.body.pixelSize : Theme.fonts.footnote.pixelSize
                    font.weight: row.option ? Font.Normal : Font.DemiBold
                    color: !row.option ? Theme.colors.secondaryLabel : row.highlighted ? "white" : Theme.colors.label
                }

                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    onEntered: keys.highlighted = row.index
                    onExited: if (keys.highlighted === row.index) keys.highlighted = -1
                    onClicked: menu.choose(row.index)
                }
            }
        }
    }
}
