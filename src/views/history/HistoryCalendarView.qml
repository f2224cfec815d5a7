pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The month calendar of the history filter panel: six weeks from the locale's first weekday, with
// today, the selected day and the recorded days marked. `calendar` is the page's HistoryCalendar.
Rectangle {
    id: root

    required property HistoryCalendar calendar
    property real rowSpacing: 5

    function t(key) {
        return Localizer.t(key, Localizer.language);
    }

    objectName: "historyCalendar"
    implicitHeight: column.implicitHeight + 24
    radius: 14
    color: DesignRules.withAlpha(Theme.colors.label, 0.035 / 0.85)

    component MonthButton: AbstractButton {
        id: monthButton

        property string symbol
        property string tip

        implicitWidth: 24
        implicitHeight: 24
        Accessible.name: tip
        background: Rectangle {
            radius: 6
            color: monthButton.hovered ? DesignRules.withAlpha(Theme.colors.label, 0.06) : "transparent"
            border.width: monthButton.visualFocus ? 2 : 0
            border.color: DesignRules.withAlpha(Theme.colors.coral, 0.7)
        }
        contentItem: Item {
            SymbolIcon {
                anchors.centerIn: parent
                name: monthButton.symbol
                color: Theme.colors.secondaryLabel
                pixelSize: Theme.fonts.caption.pixelSize
            }
        }

        HoverTip {
            text: monthButton.tip
        }
    }

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            Text {
                objectName: "calendarTitle"
                Layout.fillWidth: true
                text: root.calendar.monthTitle
                font.family: Theme.fonts.body.family
                font.pixelSize: 16
                font.bold: true
                color: Theme.colors.label
                maximumLineCount: 1
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(16 * 0.8)
            }

            MonthButton {
                objectName: "calendarPrevious"
                symbol: "chevron.left"
                tip: root.t("historyPreviousMonth")
                onClicked: root.calendar.moveMonth(-1)
            }

            MonthButton {
                objectName: "calendarToday"
                symbol: "circle.fill"
                tip: root.t("historyToday")
                onClicked: root.calendar.showToday()
            }

            MonthButton {
                objectName: "calendarNext"
                symbol: "chevron.right"
                tip: root.t("historyNextMonth")
                onClicked: root.calendar.moveMonth(1)
            }
        }

        // A positioner with a fixed number of cells: the cells change their values, never their
        // items, so nothing is rebuilt under a layout pass.
        Grid {
            id: grid

            readonly property real cellWidth: Math.max(10, (width - 6 * columnSpacing) / 7)
            readonly property var cells: root.calendar.cells

            Layout.fillWidth: true
            columns: 7
            columnSpacing: 4
            rowSpacing: root.rowSpacing

            Repeater {
                model: 7

                delegate: Text {
                    required property int index
                    objectName: "calendarWeekday" + index
                    width: grid.cellWidth
                    height: 22
                    text: root.calendar.weekdaySymbols[index] ?? ""
                    font.family: Theme.fonts.caption.family
                    font.pixelSize: Theme.fonts.caption.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.colors.secondaryLabel
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            // The keys' day holds the focus wherever the keys move it, and the month shown with it.
            function focusKeyDay() {
                dayRepeater.itemAt(root.calendar.keyIndex)?.forceActiveFocus(Qt.TabFocusReason);
            }

            Repeater {
                id: dayRepeater

                model: grid.cells.length

                delegate: AbstractButton {
                    id: cell

                    required property int index
                    readonly property var modelData: grid.cells[index] ?? { day: 0, name: "", selected: false, today: false, inDisplayedMonth: false, recorded: false }

                    objectName: "calendarCell" + index
                    width: grid.cellWidth
                    height: 36
                    // One Tab stop for the month: the keys' day; the arrows move between days. A
                    // day keeps its stop while it holds the focus (Qt Quick refuses to take it then),
                    // until the focus has moved on to the new one.
                    focusPolicy: index === root.calendar.keyIndex || activeFocus ? Qt.StrongFocus : Qt.ClickFocus
                    Accessible.name: modelData.name
                    // Not checkable by a click: the page decides; this tells assistive technology.
                    checked: modelData.selected
                    background: null
                    Keys.onPressed: event => {
                        event.accepted = root.calendar.pressKey(event.key, event.modifiers);
                        if (event.accepted)
                            grid.focusKeyDay();
                    }
                    onClicked: {
                        root.calendar.chooseCell(index);
                        if (activeFocus)
                            grid.focusKeyDay();
                    }

                    contentItem: Item {
                        Column {
                            anchors.centerIn: parent
                            spacing: 2

                            Rectangle {
                                objectName: "calendarDayFace" + cell.index
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 30
                                height: 30
                                radius: 15
                                color: cell.modelData.selected ? Theme.colors.coral : "transparent"
                                border.width: cell.visualFocus ? 2 : !cell.modelData.selected && cell.modelData.today ? 1 : 0
                                // On the coral of the selected day, the focus is drawn in the text's colour.
                                border.color: cell.visualFocus && cell.modelData.selected ? Theme.colors.label
                                                                                          : DesignRules.withAlpha(Theme.colors.coral, 0.75)

                                Text {
                                    anchors.centerIn: parent
                                    text: cell.modelData.day
                                    font.family: Theme.fonts.callout.family
                                    font.pixelSize: Theme.fonts.callout.pixelSize
                                    font.bold: cell.modelData.selected
                                    color: cell.modelData.selected ? "white"
                                         : cell.modelData.inDisplayedMonth ? Theme.colors.label : Theme.colors.tertiaryLabel
                                }
                            }

                            Rectangle {
                                objectName: "calendarDot" + cell.index
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 4
                                height: 4
                                radius: 2
                                color: Theme.colors.coral
                                opacity: cell.modelData.recorded ? 1 : 0
                            }
                        }
                    }
                }
            }
        }
    }
}
