pragma ComponentBehavior: Bound

import QtQuick
import Lumerant.Design
import Lumerant.Views

// The context column of a prompt-only workspace: the generation mode and where it is changed,
// or, in the free mode of a source workflow, what that mode does. Content stays at the top.
Column {
    id: root

    required property PromptComposerModel composer

    objectName: "promptModePanel"
    spacing: 9

    component Label: Item {
        id: label
        height: implicitHeight
        property string symbol
        property string text
        property font font: Theme.fonts.headline
        property color color: Theme.colors.label
        width: parent.width
        implicitHeight: title.implicitHeight

        SymbolIcon {
            id: symbolIcon
            anchors.verticalCenter: parent.verticalCenter
            name: label.symbol
            color: label.color
            pixelSize: label.font.pixelSize
        }

        Text {
            id: title
            anchors.left: symbolIcon.right
            anchors.leftMargin: 6
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: label.text
            textFormat: Text.PlainText
            color: label.color
            font: label.font
            // A title too long for the column takes a second line rather than being cut.
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
        }
    }

    // A help text; its last characters stay together when a CJK line wraps.
    component Help: Text {
        property font textFont: Theme.fonts.caption
        property string help
        width: parent.width
        text: DesignRules.unbrokenWords(help)
        textFormat: Text.PlainText
        color: Theme.colors.secondaryLabel
        font: textFont
        wrapMode: Text.Wrap
    }

    component Divider: Rectangle {
        width: parent.width
        height: 1
        color: Theme.colors.separator
    }

    // Prompt-only workflow
    Label {
        visible: root.composer.promptOnlyModeContent
        symbol: "wand.and.stars"
        text: Localizer.t("generationOptions", Localizer.language)
    }
    Label {
        objectName: "promptModeName"
        visible: root.composer.promptOnlyModeContent
        symbol: root.composer.modeSymbol
        text: root.composer.modeTitle
        font: Theme.fonts.callout
        color: Theme.colors.accentText
    }
    Help {
        objectName: "promptModeHelp"
        visible: root.composer.promptOnlyModeContent
        help: root.composer.modeHelp
    }
    Divider {
        visible: root.composer.promptOnlyModeContent
    }
    Help {
        visible: root.composer.promptOnlyModeContent
        help: Localizer.t("promptModeToolbarHelp", Localizer.language)
        textFont: Theme.fonts.caption2
    }

    // Free mode of a source workflow
    Label {
        objectName: "freeWorkflowModeTitle"
        visible: !root.composer.promptOnlyModeContent
        symbol: "wand.and.stars"
        text: Localizer.t("freeWorkflowMode", Localizer.language)
    }
    Help {
        visible: !root.composer.promptOnlyModeContent
        help: Localizer.t("freeWorkflowModeHelp", Localizer.language)
    }
    Divider {
        visible: !root.composer.promptOnlyModeContent
    }
    Label {
        visible: !root.composer.promptOnlyModeContent
        symbol: "text.bubble"
        text: Localizer.t("freeWorkflowPromptTitle", Localizer.language)
        font: Theme.fonts.callout
    }
    Help {
        visible: !root.composer.promptOnlyModeContent
        help: Localizer.t("freeWorkflowPromptHelp", Localizer.language)
        textFont: Theme.fonts.caption2
    }
}
