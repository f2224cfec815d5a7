import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The presets page: the library card with the search and the counts, the editor and the saved
// presets. Every rule lives in `page` (PresetsPage); this file only lays it out.
Item {
    id: root

    required property PresetsPage page

    function t(key) {
        return Localizer.t(key, Localizer.language);
    }

    objectName: "presetsView"

    TwoColumnPage {
        anchors.fill: parent
        verticalSpacing: 16
        columnSpacing: 18
        topInset: 14

        header: PageHeader {
            title: root.t("presets")
            subtitle: root.t("presetsDescription")
            icon: "text.badge.checkmark"
        }

        sidebar: PanelCard {
            padding: 17
            cornerRadius: 22
            shadowRadius: 12

            ColumnLayout {
                width: parent.width
                spacing: 13

                RowLayout {
                    spacing: 6

                    SymbolIcon {
                        name: "text.badge.checkmark"
                        pixelSize: Theme.fonts.headline.pixelSize
                    }

                    Text {
                        text: root.t("presetLibrary")
                        font: Theme.fonts.headline
                        color: Theme.colors.label
                    }
                }

                Caption {
                    text: root.t("presetSidebarHelp")
                }

                SearchField {
                    objectName: "presetSearch"
                    Layout.fillWidth: true
                    text: root.page.query
                    placeholder: root.t("presetSearch")
                    clearLabel: root.t("clearSearch")
                    horizontalPadding: 11
                    verticalPadding: 8
                    fixedHeight: 38
                    cornerRadius: 11
                    fill: DesignRules.withAlpha(Theme.colors.label, 0.045 / 0.85)
                    strokeOpacity: 0
                    onTextChanged: root.page.query = text
                }

                SettingsDivider {}

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8

                    // A fixed model: the count's text changes, the rows stay.
                    Repeater {
                        model: [
                            { name: "presetTotalCount", icon: "tray.full" },
                            { name: "presetLocalHelp", icon: "internaldrive" }
                        ]

                        delegate: RowLayout {
                            id: countRow

                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 6

                            SymbolIcon {
                                Layout.alignment: Qt.AlignTop
                                name: countRow.modelData.icon
                                color: Theme.colors.secondaryLabel
                                pixelSize: Theme.fonts.callout.pixelSize
                            }

                            Text {
                                objectName: countRow.modelData.name
                                Layout.fillWidth: true
                                text: countRow.modelData.name === "presetTotalCount" ? root.page.totalCountText
                                                                            : DesignRules.unbrokenWords(root.t("presetLocalHelp"))
                                font: Theme.fonts.callout
                                color: Theme.colors.secondaryLabel
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }

        detail: ColumnLayout {
            spacing: 14

            SettingsCard {
                objectName: "presetEditor"
                Layout.fillWidth: true
                title: root.page.isEditing ? root.t("editPreset") : root.t("newPreset")
                icon: root.page.isEditing ? "pencil" : "plus.rectangle.on.rectangle"

                TextField {
                    objectName: "presetNameField"
                    Layout.fillWidth: true
                    text: root.page.name
                    placeholderText: root.t("presetName")
                    Accessible.name: placeholderText
                    placeholderTextColor: Theme.colors.tertiaryLabel
                    color: Theme.colors.label
                    font: Theme.fonts.body
                    selectByMouse: true
                    onTextEdited: root.page.name = text

                    background: Rectangle {
                        implicitHeight: 28
                        radius: 6
                        color: Theme.colors.textBackground
                        border.width: 1
                        border.color: DesignRules.withAlpha(Theme.colors.label, parent.activeFocus ? 0.3 : 0.15)
                    }
                }

                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 96

                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: DesignRules.withAlpha(Theme.colors.textBackground, 0.82)
                        border.width: 1
                        border.color: DesignRules.withAlpha(Theme.colors.label, 0.1)
                    }

                    ScrollView {
                        anchors.fill: parent
                        anchors.margins: 2

                        PlainTextArea {
                            objectName: "presetPromptEditor"
                            text: root.page.text
                            Accessible.name: root.t("prompt")
                            Accessible.description: root.t("presetPromptHelp")
                            font: Theme.fonts.callout
                            color: Theme.colors.label
                            padding: 8
                            selectByMouse: true
                            onTextChanged: root.page.text = text
                            onActiveFocusChanged: root.page.presetEditorFocused = activeFocus
                        }
                    }

                    Text {
                        objectName: "presetPromptPlaceholder"
                        x: 13
                        y: 12
                        width: parent.width - 26
                        visible: root.page.promptPlaceholderVisible
                        text: root.t("presetPromptHelp")
                        textFormat: Text.PlainText
                        font: Theme.fonts.callout
                        color: Theme.colors.tertiaryLabel
                        wrapMode: Text.Wrap
                        enabled: false
                    }
                }

                RowLayout {
                    Layout.fillWidth: true

                    HistoryBorderlessButton {
                        objectName: "presetCancelEdit"
                        visible: root.page.isEditing
                        label: root.t("cancelEdit")
                        onClicked: root.page.cancelEdit()
                    }

                    Item { Layout.fillWidth: true }

                    PrimaryButton {
                        objectName: "presetSave"
                        text: root.t("save")
                        enabled: root.page.saveEnabled
                        onClicked: root.page.savePreset()
                    }
                }
            }

            CardSurface {
                objectName: "presetListCard"
                Layout.fillWidth: true
                Layout.fillHeight: true
                cornerRadius: 22
                shadowRadius: 12

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 18
                    spacing: 13

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        SymbolIcon {
                            name: "tray.full"
                            pixelSize: Theme.fonts.title3.pixelSize
                        }

                        Text {
                            Layout.fillWidth: true
                            text: root.t("savedPresets")
                            font.family: Theme.fonts.title3.family
                            font.pixelSize: Theme.fonts.title3.pixelSize
                            font.bold: true
                            color: Theme.colors.label
                            elide: Text.ElideRight
                        }

                        Text {
                            objectName: "presetListCount"
                            text: root.page.filteredCountText
                            font.family: Theme.fonts.caption.family
                            font.pixelSize: Theme.fonts.caption.pixelSize
                            font.bold: true
                            color: Theme.colors.secondaryLabel
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        CompactEmpty {
                            objectName: "presetsEmpty"
                            anchors.centerIn: parent
                            visible: root.page.body === PresetsPage.NoPresets
                            title: root.t("noPresets")
                            icon: "text.badge.plus"
                        }

                        // Made only while shown, at its full size: a wrapped message laid out at no width loops.
                        Loader {
                            anchors.fill: parent
                            active: root.page.body === PresetsPage.NoResults && parent.width > 0
                            sourceComponent: SearchEmptyState {
                                objectName: "presetsNoResults"
                                message: root.t("presetNoResults")
                            }
                        }

                        ListView {
                            id: list
                            objectName: "presetList"
                            anchors.fill: parent
                            visible: root.page.body === PresetsPage.List
                            clip: true
                            spacing: 12
                            boundsBehavior: Flickable.StopAtBounds
                            model: root.page.presets
                            delegate: presetRow
                        }
                    }
                }
            }
        }
    }

    Component {
        id: presetRow

        CardSurface {
            id: row

            required property string presetId
            required property string name
            required property string prompt
            required property bool isBeingEdited
            required property int index

            objectName: "presetRow" + index
            width: ListView.view.width
            implicitHeight: rowColumn.implicitHeight + 30
            cornerRadius: 20
            shadowRadius: 10
            strokeColor: isBeingEdited ? DesignRules.withAlpha(Theme.colors.coral, 0.45) : undefined

            ColumnLayout {
                id: rowColumn
                x: 15
                y: 15
                width: parent.width - 30
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true

                    Text {
                        Layout.fillWidth: true
                        text: row.name
                        textFormat: Text.PlainText
                        font: Theme.fonts.headline
                        color: Theme.colors.label
                        elide: Text.ElideRight
                    }

                    RowLayout {
                        objectName: "presetEditingMark" + row.index
                        visible: row.isBeingEdited
                        spacing: 4

                        SymbolIcon {
                            name: "pencil"
                            color: Theme.colors.coral
                            pixelSize: Theme.fonts.caption.pixelSize
                        }

                        Text {
                            text: root.t("editPreset")
                            font: Theme.fonts.caption
                            color: Theme.colors.coral
                        }
                    }
                }

                TextEdit {
                    Layout.fillWidth: true
                    Layout.maximumHeight: lineHeight.height * 3 + 1
                    clip: true
                    text: row.prompt
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font: Theme.fonts.callout
                    color: Theme.colors.secondaryLabel
                    readOnly: true
                    selectByMouse: true
                    activeFocusOnPress: false

                    TextMetrics {
                        id: lineHeight
                        font: Theme.fonts.callout
                        text: "Xg"
                    }
                }

                SettingsDivider {}

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10

                    // Every card has these buttons: each is read with the preset it acts on.
                    HistoryBorderlessButton {
                        objectName: "presetCopy" + row.index
                        spokenName: Localizer.named("copyPresetPromptNamed", row.name, Localizer.language)
                        symbol: "doc.on.doc"
                        label: root.t("historyCopyPrompt")
                        labelFont: Theme.fonts.callout
                        onClicked: root.page.copyPrompt(row.presetId)
                    }

                    Item { Layout.fillWidth: true }

                    HistoryBorderlessButton {
                        objectName: "presetUse" + row.index
                        spokenName: Localizer.named("usePresetNamed", row.name, Localizer.language)
                        symbol: "arrow.uturn.forward"
                        label: root.t("usePreset")
                        labelFont: Theme.fonts.callout
                        onClicked: root.page.usePreset(row.presetId)
                    }

                    HistoryBorderlessButton {
                        objectName: "presetEdit" + row.index
                        spokenName: Localizer.named("editPresetNamed", row.name, Localizer.language)
                        symbol: "pencil"
                        tip: root.t("editPreset")
                        labelFont: Theme.fonts.callout
                        onClicked: root.page.editPreset(row.presetId)
                    }

                    HistoryBorderlessButton {
                        objectName: "presetDelete" + row.index
                        spokenName: Localizer.named("deletePresetNamed", row.name, Localizer.language)
                        symbol: "trash"
                        tip: root.t("delete")
                        destructive: true
                        labelFont: Theme.fonts.callout
                        onClicked: root.page.deletePreset(row.presetId)
                    }
                }
            }
        }
    }
}
