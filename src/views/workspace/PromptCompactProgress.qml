pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Lumerant.Design
import Lumerant.Views

// How far the preview batch has come: status line, progress bar and five figures.
Rectangle {
    id: root

    required property PromptComposerModel composer

    objectName: "promptCompactProgress"
    implicitWidth: 280
    implicitHeight: content.implicitHeight + 22
    radius: 13
    color: DesignRules.withAlpha(Theme.colors.controlBackground, 0.7)
    border.width: 1
    border.color: DesignRules.withAlpha(Theme.colors.label, 0.08)

    Column {
        id: content
        x: 11
        y: 11
        width: root.width - 22
        spacing: 7

        // The counts move under the status where both do not fit on one line.
        Flow {
            id: status
            objectName: "promptProgressStatus"
            visible: root.composer.progressStatusShown
            width: parent.width
            spacing: 8

            Row {
                spacing: 8

                SymbolIcon {
                    objectName: "promptProgressSymbol"
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.composer.progressWorking ? "sparkles" : "clock"
                    color: Theme.colors.coral
                    pixelSize: Theme.fonts.callout.pixelSize
                }

                WrappingText {
                    objectName: "promptProgressStatusText"
                    anchors.verticalCenter: parent.verticalCenter
                    maximumWidth: status.width - 2 * 8 - 20 - (spinner.visible ? spinner.width + 8 : 0)
                    text: root.composer.progressStatusText
                    textFormat: Text.PlainText
                    color: Theme.colors.label
                    font.family: Theme.fonts.callout.family
                    font.pixelSize: Theme.fonts.callout.pixelSize
                    font.weight: Font.Medium
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                    maximumLineCount: 3
                }

                BusyIndicator {
                    id: spinner
                    objectName: "promptProgressSpinner"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.composer.progressWorking
                    running: visible
                    width: 16
                    height: 16
                    // The style's padding would leave no room for the dots at this size; its dots take
                    // the palette's dark colour, which a dark appearance would hide.
                    padding: 0
                    palette.dark: Theme.colors.secondaryLabel
                }
            }

            Text {
                id: counts
                objectName: "promptProgressCounts"
                width: Math.min(implicitWidth, status.width)
                text: root.composer.progressCountsText
                textFormat: Text.PlainText
                color: Theme.colors.secondaryLabel
                font.family: Theme.fonts.caption2.family
                font.pixelSize: Theme.fonts.caption2.pixelSize
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        // A new preview batch builds a new bar rather than animating from the old batch's value.
        Repeater {
            model: [root.composer.progressBatch]

            delegate: ProgressBar {
                id: bar
                objectName: "promptProgressBar"
                width: content.width
                from: 0
                to: 1
                value: root.composer.progressFraction

                background: Rectangle {
                    implicitHeight: 6
                    radius: 3
                    color: DesignRules.withAlpha(Theme.colors.label, 0.1)
                }

                contentItem: Item {
                    implicitHeight: 6

                    Rectangle {
                        width: bar.visualPosition * parent.width
                        height: parent.height
                        radius: 3
                        color: Theme.colors.coral
                    }
                }
            }
        }

        FontMetrics {
            id: titleMetrics
            font.family: Theme.fonts.caption2.family
            font.pixelSize: Theme.fonts.caption2.pixelSize
        }

        Row {
            id: figures
            readonly property var keys: ["total", "done", "running", "failed"]
            readonly property real longestTitle: Math.max(...keys.map(key => titleMetrics.advanceWidth(Localizer.t(key, Localizer.language))))
            readonly property real gridWidth: width - 2 * spacing - 5 - 48
            // Four figures side by side, or two rows of two where a title would be cut.
            readonly property int columns: (gridWidth - 3 * 6) / 4 >= longestTitle ? 4 : 2
            width: parent.width
            spacing: 6

            Grid {
                anchors.verticalCenter: parent.verticalCenter
                columns: figures.columns
                columnSpacing: 6
                rowSpacing: 2

                Repeater {
                    model: [
                        {"key": "total", "value": root.composer.progressTotal},
                        {"key": "done", "value": root.composer.progressDone},
                        {"key": "running", "value": root.composer.progressRunning},
                        {"key": "failed", "value": root.composer.progressFailed}
                    ]

                    delegate: Column {
                        required property var modelData
                        required property int index

                        objectName: "promptMetric_" + modelData.key
                        width: (figures.gridWidth - (figures.columns - 1) * 6) / figures.columns
                        height: Math.max(30, implicitHeight)
                        spacing: 1

                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: Localizer.t(parent.modelData.key, Localizer.language)
                            textFormat: Text.PlainText
                            color: Theme.colors.secondaryLabel
                            font.family: Theme.fonts.caption2.family
                            font.pixelSize: Theme.fonts.caption2.pixelSize
                            // A narrow column shrinks the label rather than cutting it.
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 7
                        }

                        Text {
                            objectName: "promptMetricValue_" + parent.modelData.key
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: Localizer.number(parent.modelData.value, Localizer.language)
                            color: Theme.colors.label
                            font.family: Theme.fonts.callout.family
                            font.pixelSize: Theme.fonts.callout.pixelSize
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 28
                color: Theme.colors.separator
            }

            Text {
                objectName: "promptProgressPercentage"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(48, implicitWidth)
                horizontalAlignment: Text.AlignRight
                text: root.composer.progressPercentage + "%"
                color: Theme.colors.label
                font.family: Theme.fonts.headline.family
                font.pixelSize: Theme.fonts.headline.pixelSize
                font.weight: Theme.fonts.headline.weight
            }
        }
    }
}
