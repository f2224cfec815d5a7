pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Lumerant.Design

// The pop-up list of a menu button, made anew on every click from rows of DesignRules
// (options with check marks, disabled group headers, separators). Emits `chosen` with the value.
Popup {
    id: menu

    property var rows: []
    signal chosen(string value)

    objectName: "choiceMenu"
    padding: 5
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 8
        color: Theme.colors.controlBackground
        border.color: Theme.colors.separator
    }

    contentItem: Column {
        Repeater {
            model: menu.rows

            delegate: Item {
                id: row

                required property var modelData
                required property int index
                readonly property bool option: modelData.kind === "option"

                objectName: "choiceMenuRow" + index
                width: Math.max(menu.width - 10, label.implicitWidth + 40)
                height: modelData.kind === "separator" ? 9 : 24
                // A screen reader offers the options by their titles, the chosen one checked.
                Accessible.role: option ? Accessible.MenuItem : Accessible.StaticText
                Accessible.name: modelData.title ?? ""
                Accessible.ignored: modelData.kind === "separator"
                Accessible.checkable: option
                Accessible.checked: option && modelData.checked === true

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
                    visible: row.option && area.containsMouse
                    color: DesignRules.withAlpha(Theme.colors.coral, 0.85)
                }

                SymbolIcon {
                    objectName: "choiceMenuCheck" + row.index
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.option && row.modelData.checked
                    name: "checkmark"
                    color: area.containsMouse ? "white" : Theme.colors.label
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
                    color: !row.option ? Theme.colors.secondaryLabel : area.containsMouse ? "white" : Theme.colors.label
                }

                MouseArea {
                    id: area
                    anchors.fill: parent
                    enabled: row.option
                    hoverEnabled: true
                    // Closed before the choice is told: a choice may rebuild the button that
                    // owns this menu, and the menu with it.
                    onClicked: {
                        const value = row.modelData.value;
                        menu.close();
                        menu.chosen(value);
                    }
                }
            }
        }
    }
}
