pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The settings page's sidebar: the section buttons, the overview of the chosen options, the local
// history count, the version and the update check.
PanelCard {
    id: root

    required property SettingsPage page
    readonly property color selectedBackground: Theme.dark ? Qt.rgba(0.235, 0.215, 0.195, 1)
                                                           : DesignRules.withAlpha(Theme.colors.sand, 0.55)
    // Tighter in a window too low for the whole overview at its regular spacing.
    readonly property var spacing: DesignRules.settingsOverviewSpacing(height)
    readonly property var sections: [
        { section: SettingsPage.General, name: "general", title: "generalSettings", icon: "switch.2" },
        { section: SettingsPage.Api, name: "api", title: "apiSettings", icon: "cloud" },
        { section: SettingsPage.Render, name: "render", title: "renderSettings", icon: "photo" },
        { section: SettingsPage.Data, name: "data", title: "dataManagement", icon: "externaldrive" },
        { section: SettingsPage.About, name: "about", title: "aboutApp", icon: "info.circle" }
    ]

    function t(key: string): string {
        return Localizer.t(key, Localizer.language);
    }

    padding: 17
    cornerRadius: 22
    shadowRadius: 12

    // Scrolls should the overview still not fit (very large text), so nothing is cut at its bottom.
    Flickable {
        objectName: "settingsSidebarScroller"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: overview.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: overview
            width: parent.width
            spacing: root.spacing.groupSpacing

            Label {
                text: root.t("settingsOverview")
                font: Theme.fonts.headline
                color: Theme.colors.label
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 7

                Repeater {
                    model: root.sections

                    delegate: SelectionRow {
                        required property var modelData
                        objectName: "sectionButton_" + modelData.name
                        Layout.fillWidth: true
                        title: root.t(modelData.title)
                        icon: modelData.icon
                        isSelected: root.page.selectedSection === modelData.section
                        selectedBackground: root.selectedBackground
                        verticalPadding: root.spacing.sectionPadding
                        onClicked: root.page.selectedSection = modelData.section
                    }
                }
            }

            SettingsDivider {}

            ColumnLayout {
                objectName: "settingsOverviewLines"
                Layout.fillWidth: true
                spacing: root.spacing.lineSpacing

                Repeater {
                    model: [
                        { text: root.t("managedCloudService"), icon: "cloud.fill" },
                        { text: root.page.qualityTitle, icon: "wand.and.stars" },
                        { text: root.page.formatTitle, icon: "doc.richtext" },
                        { text: root.page.providerTitle, icon: "cloud" }
                    ]

                    delegate: RowLayout {
                        id: line
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 6

                        SymbolIcon {
                            name: line.modelData.icon
                            color: Theme.colors.secondaryLabel
                            pixelSize: Theme.fonts.callout.pixelSize
                        }

                        Text {
                            objectName: "overviewLine" + line.index
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: line.modelData.text
                            font: Theme.fonts.callout
                            color: Theme.colors.secondaryLabel
                        }
                    }
                }
            }

            SettingsDivider {}

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Text {
                    objectName: "localHistoryCount"
                    text: root.page.localHistoryCountText
                    font: Theme.fonts.caption
                    color: Theme.colors.secondaryLabel
                }

                Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }

                Text {
                    objectName: "currentVersion"
                    text: root.page.currentVersionText
                    font: Theme.fonts.caption
                    color: Theme.colors.secondaryLabel
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }

            BorderlessButton {
                objectName: "checkForUpdatesButton"
                Layout.fillWidth: true
                enabled: !root.page.isCheckingUpdate
                text: root.page.isCheckingUpdate ? root.t("checkingUpdates") : root.t("checkForUpdates")
                symbol: root.page.isCheckingUpdate ? "arrow.triangle.2.circlepath" : "arrow.down.circle"
                font: Theme.fonts.caption
                onClicked: root.page.checkForUpdates()
            }
        }
    }
}
