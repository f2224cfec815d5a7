pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The server-history block of the history page: the backend's records with their results, a
// refresh, and downloads of one result or all of them into the recovery folder. `server` is the
// page's ServerHistory.
ColumnLayout {
    id: root

    required property ServerHistory server
    // Many server records scroll inside the block, so the local list keeps its room.
    property real maximumRecordsHeight: 220

    function t(key) {
        return Localizer.t(key, Localizer.language);
    }

    objectName: "historyServerPanel"
    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 9

        SymbolIcon {
            name: "cloud.fill"
            pixelSize: Theme.fonts.headline.pixelSize
        }

        Text {
            text: root.t("historyServer")
            font: Theme.fonts.headline
            color: Theme.colors.label
        }

        // Beside Download all in a narrow window it takes a second line rather than lose its end.
        Text {
            objectName: "historyServerDescription"
            Layout.fillWidth: true
            text: DesignRules.unbrokenWords(root.t("historyServerDescription"))
            font: Theme.fonts.caption
            color: Theme.colors.secondaryLabel
            wrapMode: Text.Wrap
        }

        HistoryBorderlessButton {
            objectName: "historyServerDownloadAll"
            visible: root.server.hasRecords
            symbol: "arrow.down.circle"
            label: root.t("historyDownloadAll")
            labelFont: Theme.fonts.callout
            onClicked: root.server.downloadAll()
        }

        HistoryBorderlessButton {
            objectName: "historyServerRefresh"
            symbol: root.server.refreshSymbol
            tip: root.t("historyServerRefresh")
            enabled: !root.server.loading
            onClicked: root.server.refresh()
        }
    }

    RowLayout {
        objectName: "historyServerLoading"
        visible: root.server.display === ServerHistory.Loading
        spacing: 8

        BusyIndicator {
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
            running: parent.visible
        }

        Text {
            text: root.t("historyServerLoading")
            font: Theme.fonts.caption
            color: Theme.colors.secondaryLabel
        }
    }

    RowLayout {
        objectName: "historyServerError"
        visible: root.server.display === ServerHistory.Error
        Layout.fillWidth: true
        spacing: 8

        SymbolIcon {
            name: "exclamationmark.triangle.fill"
            color: Theme.colors.orange
            pixelSize: Theme.fonts.caption.pixelSize
        }

        Text {
            objectName: "historyServerErrorText"
            Layout.fillWidth: true
            text: root.server.errorText
            textFormat: Text.PlainText
            font: Theme.fonts.caption
            color: Theme.colors.secondaryLabel
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        HistoryBorderlessButton {
            objectName: "historyServerRetry"
            label: root.t("historyServerRetry")
            labelFont: Theme.fonts.caption
            onClicked: root.server.refresh()
        }
    }

    Text {
        objectName: "historyServerEmpty"
        visible: root.server.display === ServerHistory.Empty
        Layout.fillWidth: true
        text: root.t("historyServerEmpty")
        wrapMode: Text.Wrap
        font: Theme.fonts.caption
        color: Theme.colors.secondaryLabel
    }

    Flickable {
        objectName: "historyServerRecords"
        visible: root.server.display === ServerHistory.Records
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(records.implicitHeight, root.maximumRecordsHeight)
        contentHeight: records.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        // Positioners, not layouts: a refresh replaces every row while the block is laid out.
        Column {
            id: records
            width: parent.width
            spacing: 7

            Repeater {
                model: root.server.records

                delegate: Rectangle {
                    id: record

                    required property var modelData
                    required property int index

                    objectName: "historyServerRecord" + index
                    width: records.width
                    height: recordColumn.implicitHeight + 16
                    radius: 10
                    color: DesignRules.withAlpha(Theme.colors.label, 0.035 / 0.85)

                    Column {
                        id: recordColumn
                        x: 10
                        y: 8
                        width: parent.width - 20
                        spacing: 7

                        RowLayout {
                            width: parent.width
                            spacing: 10

                            SymbolIcon {
                                Layout.preferredWidth: 22
                                name: "photo.on.rectangle"
                                color: Theme.colors.coral
                                pixelSize: Theme.fonts.body.pixelSize
                            }

                            Text {
                                objectName: "historyServerDate" + record.index
                                Layout.fillWidth: true
                                text: record.modelData.dateLabel
                                textFormat: Text.PlainText
                                font: Theme.fonts.caption
                                color: Theme.colors.secondaryLabel
                                elide: Text.ElideRight
                            }

                            Text {
                                text: record.modelData.resultCount
                                font.family: Theme.fonts.caption.family
                                font.pixelSize: Theme.fonts.caption.pixelSize
                                font.weight: Font.DemiBold
                                color: Theme.colors.secondaryLabel
                            }
                        }

                        Repeater {
                            model: record.modelData.results

                            delegate: RowLayout {
                                id: result

                                required property var modelData
                                required property int index

                                width: recordColumn.width
                                spacing: 10

                                Text {
                                    Layout.fillWidth: true
                                    text: result.modelData.title
                                    textFormat: Text.PlainText
                                    font.family: Theme.fonts.callout.family
                                    font.pixelSize: Theme.fonts.callout.pixelSize
                                    font.weight: Font.Medium
                                    color: Theme.colors.label
                                    maximumLineCount: 1
                                    elide: Text.ElideMiddle
                                }

                                HistoryBorderlessButton {
                                    objectName: "historyServerDownload" + record.index + "_" + result.index
                                    symbol: "arrow.down.circle"
                                    label: root.t("historyDownload")
                                    labelFont: Theme.fonts.callout
                                    tip: result.modelData.downloadPath
                                    spokenName: result.modelData.downloadName
                                    onClicked: root.server.download(result.modelData.id, record.modelData.id)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
