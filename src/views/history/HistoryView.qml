import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The history page: the filter panel beside the records column (search, sort, refresh and clear,
// the server history, the cards) and the two confirmations. Every rule lives in `page`
// (HistoryPage); this file only lays it out and reports the list's scrolling to the page's gesture
// tracker.
Item {
    id: root

    required property HistoryPage page

    function t(key) {
        return Localizer.t(key, Localizer.language);
    }

    objectName: "historyView"
    Component.onCompleted: root.page.pageShown()

    component SquareButton: AbstractButton {
        id: square

        property string symbol
        property string tip
        property color tint: Theme.colors.label
        property real fillOpacity: 0.045 / 0.85

        implicitWidth: 34
        implicitHeight: 34
        Accessible.name: tip
        background: Rectangle {
            radius: 10
            color: DesignRules.withAlpha(square.tint, square.down ? 0.12 : square.fillOpacity)
            border.width: square.visualFocus ? 2 : 0
            border.color: DesignRules.withAlpha(Theme.colors.coral, 0.7)
        }
        contentItem: Item {
            SymbolIcon {
                anchors.centerIn: parent
                name: square.symbol
                color: square.enabled ? square.tint : Theme.colors.tertiaryLabel
                pixelSize: Theme.fonts.callout.pixelSize
            }
        }

        HoverTip {
            text: square.tip
        }
    }

    TwoColumnPage {
        anchors.fill: parent
        verticalSpacing: 16
        columnSpacing: 18
        topInset: 14

        header: PageHeader {
            title: root.t("history")
            subtitle: root.t("historyDescription")
            icon: "clock.arrow.circlepath"
        }

        sidebar: PanelCard {
            padding: 17
            cornerRadius: 22
            shadowRadius: 12

            // Scrolls when the window is too low for the whole panel.
            Flickable {
                id: filterScroller
                objectName: "historyFilterScroller"
                width: parent.width
                height: parent.height
                contentHeight: filters.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                HistoryFilterPanel {
                    id: filters
                    width: parent.width
                    height: Math.max(implicitHeight, filterScroller.height)
                    page: root.page
                    tight: filterScroller.height < 700
                }
            }
        }

        detail: ColumnLayout {
            id: detailColumn
            spacing: 12

            // The search shares its line with its tools where its hint shows whole there, and
            // takes a line of its own above them where it would be cut.
            GridLayout {
                Layout.fillWidth: true
                // Read from the column's width, which the page gives, not the grid's own, which
                // the column sets from what the grid asks for.
                columns: detailColumn.width >= search.placeholderWidth + columnSpacing + tools.implicitWidth ? 2 : 1
                columnSpacing: 10
                rowSpacing: 8

                SearchField {
                    id: search
                    objectName: "historySearch"
                    Layout.fillWidth: true
                    text: root.page.query
                    placeholder: root.t("historySearch")
                    clearLabel: root.t("clearSearch")
                    horizontalPadding: 12
                    verticalPadding: 8
                    fixedHeight: 38
                    cornerRadius: 11
                    fill: DesignRules.withAlpha(Theme.colors.windowBackground, 0.78)
                    strokeOpacity: 0.08
                    onTextChanged: root.page.query = text
                }

                RowLayout {
                    id: tools
                    Layout.alignment: Qt.AlignRight
                    spacing: 10

                    AbstractButton {
                        id: sortButton
                        objectName: "historySortMenu"
                        implicitHeight: 36
                        implicitWidth: sortRow.implicitWidth + 12
                        Accessible.name: DesignRules.menuButtonName(root.t("historySort"), root.page.sortTitle, Localizer.language)

                        background: Rectangle {
                            radius: 8
                            color: sortButton.hovered ? DesignRules.withAlpha(Theme.colors.label, 0.06) : "transparent"
                            border.width: sortButton.visualFocus ? 2 : 0
                            border.color: DesignRules.withAlpha(Theme.colors.coral, 0.7)
                        }

                        contentItem: Item {
                            Row {
                                id: sortRow
                                anchors.centerIn: parent
                                spacing: 5

                                SymbolIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "arrow.up.arrow.down"
                                    pixelSize: Theme.fonts.body.pixelSize
                                }

                                Text {
                                    objectName: "historySortTitle"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: root.page.sortTitle
                                    font: Theme.fonts.body
                                    color: Theme.colors.label
                                }
                            }
                        }

                        Component {
                            id: sortMenu

                            ChoiceMenu {
                                objectName: "historySortChoices"
                                onChosen: value => root.page.sortOrder = value
                                onClosed: destroy()
                            }
                        }

                        onClicked: {
                            const rows = ["newest", "oldest"].map(order => ({
                                kind: "option",
                                title: root.t(order === "newest" ? "historyNewest" : "historyOldest"),
                                value: order,
                                checked: root.page.sortOrder === order
                            }));
                            const menu = sortMenu.createObject(sortButton, { rows: rows, title: root.t("historySort") });
                            menu.open();
                        }
                    }

                    SquareButton {
                        objectName: "historyRefresh"
                        symbol: "arrow.clockwise"
                        tip: root.t("historyRefresh")
                        onClicked: root.page.refreshLocalHistory()
                    }

                    SquareButton {
                        objectName: "historyClear"
                        symbol: "trash"
                        tint: Theme.colors.red
                        fillOpacity: 0.06
                        tip: root.t("clearHistory")
                        enabled: root.page.canClearHistory
                        onClicked: root.page.requestClear()
                    }
                }
            }

            HistoryServerPanel {
                Layout.fillWidth: true
                server: root.page.server
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Column {
                    objectName: "historyEmpty"
                    anchors.centerIn: parent
                    width: Math.min(parent.width, 320)
                    visible: root.page.listState === HistoryPage.Empty
                    spacing: 6

                    CompactEmpty {
                        anchors.horizontalCenter: parent.horizontalCenter
                        title: root.t("noHistory")
                        icon: "clock.badge.checkmark"
                    }

                    Text {
                        width: parent.width
                        text: root.t("historyEmptyHelp")
                        font: Theme.fonts.callout
                        color: Theme.colors.secondaryLabel
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                }

                // Made only while shown, at its full size: a wrapped message laid out at no width loops.
                Loader {
                    anchors.fill: parent
                    active: root.page.listState === HistoryPage.NoResults && parent.width > 0
                    sourceComponent: SearchEmptyState {
                        objectName: "historyNoResults"
                        message: root.t("historyNoResults")
                    }
                }

                ListView {
                    id: list

                    function reportGeometry() {
                        if (visible)
                            root.page.reportListGeometry(contentHeight, height);
                    }

                    objectName: "historyList"
                    anchors.fill: parent
                    anchors.rightMargin: 3
                    visible: root.page.listState === HistoryPage.List
                    clip: true
                    spacing: 12
                    topMargin: 1
                    bottomMargin: 1
                    // Dragging past the end still moves the content, so it counts as a downward step.
                    boundsBehavior: Flickable.DragOverBounds
                    model: root.page.records

                    delegate: HistoryCard {
                        width: ListView.view.width
                        page: root.page
                    }

                    footer: AbstractButton {
                        id: hint
                        objectName: "historyLoadPreviousDay"
                        width: ListView.view.width
                        height: root.page.hasOlderHistory ? hintRow.implicitHeight + 24 + 12 : 0
                        visible: root.page.hasOlderHistory
                        Accessible.name: root.t("historyLoadPreviousDayHint")
                        onClicked: root.page.loadNextHistoryPage()

                        background: Rectangle {
                            y: 12
                            height: parent.height - 12
                            radius: 10
                            color: hint.hovered ? DesignRules.withAlpha(Theme.colors.label, 0.045 / 0.85) : "transparent"
                            border.width: hint.visualFocus ? 2 : 0
                            border.color: DesignRules.withAlpha(Theme.colors.coral, 0.7)
                        }

                        contentItem: Item {
                            Row {
                                id: hintRow
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: 12 + 12
                                spacing: 9

                                SymbolIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "arrow.down.circle"
                                    color: Theme.colors.secondaryLabel
                                    pixelSize: Theme.fonts.caption.pixelSize
                                }

                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: root.t("historyLoadPreviousDayHint")
                                    font: Theme.fonts.caption
                                    color: Theme.colors.secondaryLabel
                                }
                            }
                        }
                    }

                    // A drag and the flick it ends in are one gesture; the wheel's own movements are
                    // counted by the wheel handler below, never twice.
                    onDragStarted: root.page.gestures.movementStarted(contentY)
                    onContentYChanged: root.page.gestures.moved(contentY)
                    onMovementEnded: root.page.gestures.movementEnded()
                    onContentHeightChanged: Qt.callLater(reportGeometry)
                    onHeightChanged: Qt.callLater(reportGeometry)
                    onVisibleChanged: Qt.callLater(reportGeometry)

                    // Sees every wheel step, also at the end of the list where nothing moves; the
                    // list still scrolls by it.
                    WheelHandler {
                        target: null
                        blocking: false
                        onWheel: event => root.page.gestures.wheelEvent(event.pixelDelta, event.angleDelta)
                    }
                }
            }
        }
    }

    InWindowDialog {
        objectName: "historyDeleteDialog"
        presented: root.page.pendingDeletion.length > 0
        title: root.t("historyDeleteConfirmTitle")
        message: root.t("historyDeleteConfirmMessage")
        icon: "trash.fill"
        dialogStyle: "regular"
        primaryTitle: root.t("delete")
        primaryIsDestructive: true
        secondaryTitle: root.t("cancel")
        onPrimary: root.page.confirmDeletion()
        onSecondary: root.page.cancelDeletion()
    }

    InWindowDialog {
        objectName: "historyClearDialog"
        presented: root.page.showClearConfirmation
        title: root.t("historyClearConfirmTitle")
        message: root.t("historyClearConfirmMessage")
        icon: "trash.slash.fill"
        dialogStyle: "regular"
        primaryTitle: root.t("clearHistory")
        primaryIsDestructive: true
        secondaryTitle: root.t("cancel")
        onPrimary: root.page.confirmClear()
        onSecondary: root.page.cancelClear()
    }
}
