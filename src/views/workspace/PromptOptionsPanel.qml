pragma ComponentBehavior: Bound

import QtQuick
import Lumerant.Design
import Lumerant.Views

// The options column of a prompt-only workspace: the estimate of the batch at the top, its
// progress at the bottom.
Item {
    id: root

    required property PromptComposerModel composer

    objectName: "promptOptionsPanel"
    implicitWidth: 280
    implicitHeight: top.implicitHeight + 8 + progress.implicitHeight

    Column {
        id: top
        width: parent.width
        spacing: 8

        Item {
            width: parent.width
            height: taskTitle.implicitHeight

            SymbolIcon {
                id: taskSymbol
                anchors.verticalCenter: parent.verticalCenter
                name: "chart.bar.xaxis"
                pixelSize: Theme.fonts.headline.pixelSize
            }

            Text {
                id: taskTitle
                anchors.left: taskSymbol.right
                anchors.leftMargin: 6
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: Localizer.t("generatedTask", Localizer.language)
                textFormat: Text.PlainText
                color: Theme.colors.label
                font: Theme.fonts.headline
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.round(font.pixelSize * 0.75)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Text {
            objectName: "promptOptionsEstimate"
            width: parent.width
            text: root.composer.estimateSummary
            textFormat: Text.PlainText
            color: Theme.colors.secondaryLabel
            font.family: Theme.fonts.caption.family
            font.pixelSize: Theme.fonts.caption.pixelSize
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }

        Text {
            width: parent.width
            text: DesignRules.unbrokenWords(Localizer.t("promptTaskQueueHelp", Localizer.language))
            textFormat: Text.PlainText
            color: Theme.colors.secondaryLabel
            font: Theme.fonts.caption2
            wrapMode: Text.Wrap
        }
    }

    PromptCompactProgress {
        id: progress
        anchors.bottom: parent.bottom
        width: parent.width
        composer: root.composer
    }
}
