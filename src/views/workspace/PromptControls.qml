pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The editor column of the workspace: title and planned count, the recommendation and preset
// menus, the prompt editor and the primary actions. Every text from a file or the engine is
// drawn as plain text.
ColumnLayout {
    id: root

    required property PromptComposerModel composer
    required property WorkspaceViewState viewState
    // Starts a batch from the keyboard unless something covers the composer.
    readonly property bool dialogShown: DialogStack.top !== null

    objectName: "promptControls"
    spacing: 7

    function generateFromKeyboard() {
        root.composer.generateFromShortcut(root.dialogShown);
    }

    component MenuLabel: AbstractButton {
        id: label
        property string symbol
        property string tip
        Layout.fillWidth: true
        // Fixed, so the label's fitted text never feeds back into the row's layout.
        implicitWidth: 120
        implicitHeight: 34
        leftPadding: 9
        rightPadding: 9
        Accessible.name: text

        background: Rectangle {
            radius: 9
            color: DesignRules.withAlpha(Theme.colors.label, label.enabled ? 0.06 : 0.03)
        }

        contentItem: Row {
            spacing: 6
            opacity: label.enabled ? 1 : 0.45

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: label.symbol
                pixelSize: Theme.fonts.body.pixelSize
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: label.availableWidth - 26
                text: label.text
                textFormat: Text.PlainText
                color: Theme.colors.label
                font: Theme.fonts.body
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.round(font.pixelSize * 0.75)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        HoverTip {
            text: label.tip
        }
    }

    RowLayout {
        Layout.fillWidth: true

        SymbolIcon {
            name: "text.cursor"
            pixelSize: Theme.fonts.headline.pixelSize
        }

        Text {
            objectName: "promptEditorTitle"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: root.composer.editorTitle
            textFormat: Text.PlainText
            color: Theme.colors.label
            font: Theme.fonts.headline
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.round(font.pixelSize * 0.75)
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        Text {
            objectName: "promptPlannedCount"
            text: root.composer.plannedCount
            textFormat: Text.PlainText
            color: Theme.colors.secondaryLabel
            font: Theme.fonts.caption
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        MenuLabel {
            id: recommendationButton
            objectName: "sourcePromptRecommendationMenu"
            symbol: "lightbulb.max.fill"
            text: Localizer.t("recommendedPromptsShort", Localizer.language)
            tip: Localizer.t("recommendedPrompts", Localizer.language)
            onClicked: recommendationMenu.popup(recommendationButton, 0, recommendationButton.height)

            PopupMenu {
                id: recommendationMenu
                objectName: "recommendationMenu"
                AccessiblePopup.name: recommendationButton.text

                PopupMenuItem {
                    enabled: false
                    text: Localizer.t("recommendedPrompts", Localizer.language)
                }

                Instantiator {
                    active: recommendationMenu.hasOpened
                    model: root.composer.suggestionTitles
                    delegate: PopupMenuItem {
                        required property string modelData
                        required property int index
                        objectName: "suggestion" + index
                        text: modelData
                        onTriggered: root.composer.applySuggestion(index)
                    }
                    onObjectAdded: (index, object) => recommendationMenu.insertItem(index + 1, object)
                    onObjectRemoved: (index, object) => recommendationMenu.removeItem(object)
                }

                Instantiator {
                    active: recommendationMenu.hasOpened
                    model: root.composer.recentPromptTitles.length > 0 ? 1 : 0
                    delegate: PopupMenu {
                        id: recentPromptSubmenu
                        objectName: "recentPromptSubmenu"
                        title: Localizer.t("recentPrompts", Localizer.language)

                        Instantiator {
                            model: root.composer.recentPromptTitles
                            delegate: PopupMenuItem {
                                required property string modelData
                                required property int index
                                objectName: "recentPrompt" + index
                                text: modelData
                                onTriggered: root.composer.useRecentPrompt(index)
                            }
                            onObjectAdded: (index, object) => recentPromptSubmenu.insertItem(index, object)
                            onObjectRemoved: (index, object) => recentPromptSubmenu.removeItem(object)
                        }
                    }
                    onObjectAdded: (index, object) => recommendationMenu.addMenu(object)
                    onObjectRemoved: (index, object) => recommendationMenu.removeMenu(object)
                }
            }
        }

        MenuLabel {
            id: presetButton
            objectName: "sourceSavedPresetMenu"
            symbol: "text.badge.checkmark"
            text: Localizer.t("savedPresetsShort", Localizer.language)
            tip: Localizer.t("savedPresets", Localizer.language)
            // Read by its full name, apart from the sidebar's Presets page.
            Accessible.name: tip
            enabled: root.composer.presetsEnabled
            onClicked: presetMenu.popup(presetButton, 0, presetButton.height)

            PopupMenu {
                id: presetMenu
                objectName: "presetMenu"
                AccessiblePopup.name: presetButton.tip

                Instantiator {
                    model: root.composer.presetTitles
                    delegate: PopupMenuItem {
                        required property string modelData
                        required property int index
                        objectName: "preset" + index
                        text: modelData
                        onTriggered: root.composer.usePreset(index)
                    }
                    onObjectAdded: (index, object) => presetMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => presetMenu.removeItem(object)
                }
            }
        }
    }

    // Takes the height a tall panel leaves, so the primary actions stay at its bottom.
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 82
        Layout.preferredHeight: 82

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: DesignRules.withAlpha(Theme.colors.textBackground, 0.82)
            border.width: root.composer.outlineEmphasized ? 1.5 : 1
            border.color: root.composer.outlineEmphasized ? DesignRules.withAlpha(Theme.colors.coral, 0.55)
                                                          : DesignRules.withAlpha(Theme.colors.label, 0.1)
            objectName: "promptEditorOutline"
        }

        ScrollView {
            id: editorScroll
            anchors.fill: parent
            anchors.margins: 2

            // While the prompt fits its box, the wheel over the box scrolls the page instead.
            readonly property bool scrolls: contentHeight > height + 1
            wheelEnabled: scrolls

            PlainTextArea {
                id: editor
                objectName: "promptEditor"
                text: root.composer.prompt
                font: Theme.fonts.body
                color: Theme.colors.label
                padding: 8
                // What the box is for, and the hint it shows while empty, as a screen reader reads them.
                Accessible.name: root.composer.editorTitle
                Accessible.description: root.composer.editorHint
                onTextChanged: root.composer.prompt = text
                onActiveFocusChanged: root.viewState.promptEditorFocused = activeFocus
                // Ctrl+Return is the shortcut here, not a line break; Return still breaks the line.
                Keys.onPressed: event => {
                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && (event.modifiers & Qt.ControlModifier)) {
                        event.accepted = true;
                        root.generateFromKeyboard();
                    }
                }
            }
        }

        Text {
            objectName: "promptPlaceholder"
            x: 17
            y: 9
            width: parent.width - 34
            visible: root.composer.placeholderVisible
            text: DesignRules.unbrokenWords(root.composer.editorHint)
            textFormat: Text.PlainText
            color: Theme.colors.tertiaryLabel
            font: Theme.fonts.body
            wrapMode: Text.Wrap
            enabled: false
        }

        // Not while typing: the tip would lie over the menus above the editor.
        HoverTip {
            objectName: "promptEditorTip"
            text: root.composer.editorTitle
            suppressed: editor.activeFocus
        }
    }

    PromptPrimaryActions {
        Layout.fillWidth: true
        composer: root.composer
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: !editor.activeFocus
        onActivated: root.generateFromKeyboard()
    }
}
