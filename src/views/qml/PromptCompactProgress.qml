import QtQuick
import QtQuick.Controls
import Lumerant
import Lumerant.Design

// How far the preview batch has come: status line, progress bar and five figures.
Rectangle {
    id: root

    required property var composer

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

        Row {
            id: status
            objectName: "promptProgressStatus"
            // What the status and the counts share; the counts take at most 45 % of it.
            readonly property real textWidth: width - 3 * spacing - 20 - (spinner.visible ? spinner.width + spacing : 0)
            visible: root.composer.progressStatusShown
            width: parent.width
            spacing: 8

            SymbolIcon {
                objectName: "promptProgressSymbol"
                anchors.verticalCenter: parent.verticalCenter
                name: root.composer.progressWorking ? "sparkles" : "clock"
                color: Theme.colors.coral
                pixelSize: Theme.fonts.callout.pixelSize
            }

            Text {
                objectName: "promptProgressStatusText"
                anchors.verticalCenter: parent.verticalCenter
                width: status.textWidth - counts.width
                text: root.composer.progressStatusText
                textFormat: Text.PlainText
                color: Theme.colors.label
                font.family: Theme.fonts.callout.family
                font.pixelSize: Theme.fonts.callout.pixelSize
                font.weight: Font.Medium
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.round(font.pixelSize * 0.75)
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Text {
                id: counts
                objectName: "promptProgressCounts"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, status.textWidth * 0.45)
                text: root.composer.progressCountsText
                textFormat: Text.PlainText
                color: Theme.colors.secondaryLabel
                font.family: Theme.fonts.caption2.family
                font.pixelSize: Theme.fonts.caption2.pixelSize
                font.weight: Font.DemiBold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.round(font.pixelSize * 0.65)
                elide: Text.ElideRight
                maximumLineCount: 1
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

        Row {
            width: parent.width
            spacing: 6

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
                    width: (content.width - 4 * 6 - 5 - 48) / 4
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
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Math.round(font.pixelSize * 0.72)
                        elide: Text.ElideRight
                    }

                    Text {
                        objectName: "promptMetricValue_" + parent.modelData.key
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: String(parent.modelData.value)
                        color: Theme.colors.label
                        font.family: Theme.fonts.callout.family
                        font.pixelSize: Theme.fonts.callout.pixelSize
                        font.weight: Font.DemiBold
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
