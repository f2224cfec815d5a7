pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The left column of the history page: the calendar, the all-dates row, the result filter and the
// totals of the whole history. It keeps no state: everything is the page's (HistoryPage).
ColumnLayout {
    id: root

    required property HistoryPage page
    // Tighter spacing where the window is low: with the taller lines of the CJK fonts the panel
    // would otherwise not fit the ideal window.
    property bool tight
    readonly property color selectedBackground: Theme.dark ? Qt.rgba(0.235, 0.215, 0.195, 1)
                                                           : DesignRules.withAlpha(Theme.colors.sand, 0.55)
    readonly property color quietBackground: DesignRules.withAlpha(Theme.colors.label, 0.045 / 0.85)

    function t(key) {
        return Localizer.t(key, Localizer.language);
    }

    objectName: "historyFilterPanel"
    spacing: tight ? 7 : 13

    RowLayout {
        spacing: 6

        SymbolIcon {
            name: "calendar"
            pixelSize: Theme.fonts.headline.pixelSize
        }

        Text {
            text: root.t("historyCalendar")
            font: Theme.fonts.headline
            color: Theme.colors.label
        }
    }

    AbstractButton {
        id: allDates

        readonly property color foreground: root.page.filterByDate ? Theme.colors.secondaryLabel : Theme.colors.coral

        objectName: "historyAllDates"
        Layout.fillWidth: true
        padding: 10
        Accessible.name: root.t("historyAllDates")
        checked: !root.page.filterByDate
        onClicked: root.page.showAllDates()

        background: Rectangle {
            objectName: "historyAllDatesBackground"
            radius: 11
            color: root.page.filterByDate ? root.quietBackground : root.selectedBackground
            border.width: allDates.visualFocus ? 2 : 0
            border.color: DesignRules.withAlpha(Theme.colors.coral, 0.7)
        }

        contentItem: RowLayout {
            spacing: 8

            SymbolIcon {
                objectName: "historyAllDatesSymbol"
                property string symbol: root.page.filterByDate ? "circle" : "checkmark.circle.fill"
                name: symbol
                color: allDates.foreground
                pixelSize: Theme.fonts.body.pixelSize
            }

            Text {
                Layout.fillWidth: true
                text: root.t("historyAllDates")
                font: Theme.fonts.body
                color: root.page.filterByDate ? Theme.colors.secondaryLabel : Theme.colors.accentText
                elide: Text.ElideRight
            }
        }
    }

    HistoryCalendarView {
        Layout.fillWidth: true
        calendar: root.page.calendar
        rowSpacing: root.tight ? 2 : 5
    }

    SettingsDivider {}

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 7

        Repeater {
            model: [
                { filter: "all", title: "historyAllResults", icon: "square.grid.2x2" },
                { filter: "successful", title: "historySuccessful", icon: "checkmark.circle" },
                { filter: "failures", title: "historyHasFailures", icon: "exclamationmark.triangle" }
            ]

            delegate: SelectionRow {
                required property var modelData
                objectName: "historyFilter_" + modelData.filter
                Layout.fillWidth: true
                title: root.t(modelData.title)
                icon: modelData.icon
                isSelected: root.page.resultFilter === modelData.filter
                selectedBackground: root.selectedBackground
                verticalPadding: 9
                onClicked: root.page.resultFilter = modelData.filter
            }
        }
    }

    Item {
        Layout.fillHeight: true
        Layout.minimumHeight: 2
    }

    // The three totals share the row's width equally, with dividers between them.
    Row {
        id: totals

        readonly property real metricWidth: (width - 2) / 3

        Layout.fillWidth: true
        spacing: 0

        Repeater {
            model: ["total", "done", "failed"]

            delegate: Row {
                id: metric

                required property string modelData
                required property int index
                readonly property var value: [root.page.totalRequested, root.page.totalSuccesses, root.page.totalFailures][index]
                readonly property color tint: [Theme.colors.accentText, Theme.colors.successText,
                                               root.page.totalFailures > 0 ? Theme.colors.failureText : Theme.colors.secondaryLabel][index]

                Rectangle {
                    visible: metric.index > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: 32
                    color: DesignRules.withAlpha(Theme.colors.label, 0.16)
                }

                Column {
                    width: totals.metricWidth
                    spacing: 2

                    Text {
                        objectName: "historyTotal_" + metric.modelData
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Localizer.number(metric.value, Localizer.language)
                        font.family: Theme.fonts.callout.family
                        font.pixelSize: Theme.fonts.callout.pixelSize
                        font.bold: true
                        color: metric.tint
                    }

                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(implicitWidth, parent.width)
                        text: root.t(metric.modelData)
                        font: Theme.fonts.caption2
                        color: Theme.colors.secondaryLabel
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
