pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Lumerant.Design
import Lumerant.Views

// The composer's primary row: the generate button with its title and second line, then pause,
// resume, stop and retry. Everything shown or enabled comes from the composer model.
Item {
    id: root

    required property PromptComposerModel composer

    objectName: "promptPrimaryActions"
    implicitHeight: reason.visible ? 48 + 4 + reason.implicitHeight : 48
    implicitWidth: 360

    Row {
        width: parent.width
        height: 48
        spacing: 10

        AbstractButton {
            id: generate
            objectName: "promptGenerateButton"
            width: Math.max(0, root.width - 130)
            height: 48
            enabled: root.composer.generateEnabled
            Accessible.name: root.composer.generateAccessibleName
            onClicked: root.composer.generate()

            background: Rectangle {
                radius: 14
                color: root.composer.generateEnabled ? Theme.colors.coral
                                                     : DesignRules.withAlpha(Theme.colors.gray, 0.42)
            }

            contentItem: Row {
                leftPadding: 10
                rightPadding: 10
                spacing: 8

                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "sparkles"
                    color: "white"
                    pixelSize: Theme.fonts.callout.pixelSize
                }

                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: generate.width - 20 - 8 - 20
                    spacing: 1

                    Text {
                        objectName: "promptGenerateTitle"
                        width: parent.width
                        text: root.composer.generateTitle
                        textFormat: Text.PlainText
                        color: "white"
                        font.family: Theme.fonts.callout.family
                        font.pixelSize: Theme.fonts.callout.pixelSize
                        font.bold: true
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Math.round(font.pixelSize * 0.7)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }

                    Text {
                        objectName: "promptGenerateSummary"
                        width: parent.width
                        text: root.composer.generateSummary
                        textFormat: Text.PlainText
                        color: DesignRules.withAlpha("white", 0.9)
                        font.family: Theme.fonts.caption2.family
                        font.pixelSize: Theme.fonts.caption2.pixelSize
                        font.weight: Font.DemiBold
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: Math.round(font.pixelSize * 0.7)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }

            HoverTip {
                text: root.composer.generateTooltip
            }
        }

        Row {
            objectName: "promptRunControls"
            width: 120
            height: 48

            Repeater {
                model: [
                    {"name": "pause", "key": "pause", "icon": "pause.fill"},
                    {"name": "resume", "key": "resume", "icon": "playpause.fill"},
                    {"name": "stop", "key": "stop", "icon": "stop.fill"},
                    {"name": "retry", "key": "retry", "icon": "arrow.clockwise"}
                ]

                delegate: AbstractButton {
                    id: control

                    required property var modelData
                    readonly property string title: Localizer.t(modelData.key, Localizer.language)

                    objectName: "promptControl_" + modelData.name
                    width: 30
                    height: 48
                    enabled: modelData.name === "pause" ? root.composer.pauseEnabled
                           : modelData.name === "resume" ? root.composer.resumeEnabled
                           : modelData.name === "stop" ? root.composer.stopEnabled
                           : root.composer.retryEnabled
                    Accessible.name: title
                    onClicked: {
                        if (modelData.name === "pause")
                            root.composer.pause();
                        else if (modelData.name === "resume")
                            root.composer.resume();
                        else if (modelData.name === "stop")
                            root.composer.stop();
                        else
                            root.composer.retryFailed();
                    }

                    background: Rectangle {
                        radius: 11
                        color: DesignRules.withAlpha(Theme.colors.label, 0.055)
                    }

                    contentItem: SymbolIcon {
                        name: control.modelData.icon
                        color: control.modelData.name === "stop" ? Theme.colors.red : Theme.colors.label
                        opacity: control.enabled ? 1 : 0.35
                        pixelSize: Theme.fonts.callout.pixelSize
                    }

                    ToolTip.visible: hovered && title.length > 0
                    ToolTip.text: title
                }
            }
        }
    }

    // While the button is disabled, what the workflow still needs.
    Text {
        id: reason
        objectName: "promptGenerateDisabledReason"
        y: 52
        width: parent.width
        visible: text.length > 0
        text: DesignRules.unbrokenWords(root.composer.generateDisabledReason)
        textFormat: Text.PlainText
        color: Theme.colors.secondaryLabel
        font: Theme.fonts.caption
        wrapMode: Text.Wrap
    }
}
