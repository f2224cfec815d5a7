import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design

// The settings page: overview sidebar, five section cards and the page's dialogs. Every rule lives
// in `page` (SettingsPage); this file only lays it out.
Item {
    id: root

    required property var page
    readonly property color selectedBackground: Theme.dark ? Qt.rgba(0.235, 0.215, 0.195, 1)
                                                           : DesignRules.withAlpha(Theme.colors.sand, 0.55)
    readonly property var sections: [
        { section: "general", title: "generalSettings", icon: "switch.2" },
        { section: "api", title: "apiSettings", icon: "cloud" },
        { section: "render", title: "renderSettings", icon: "photo" },
        { section: "data", title: "dataManagement", icon: "externaldrive" },
        { section: "about", title: "aboutApp", icon: "info.circle" }
    ]

    function t(key) {
        return Localizer.t(key, Localizer.language);
    }

    objectName: "settingsView"
    Component.onCompleted: page.appeared()
    Component.onDestruction: if (page) page.disappeared()

    TwoColumnPage {
        anchors.fill: parent
        verticalSpacing: 12
        columnSpacing: 18
        topInset: 14

        header: PageHeader {
            title: root.t("settings")
            subtitle: root.t("settingsDescription")
            icon: "gearshape.2"
        }

        sidebar: PanelCard {
            padding: 17
            cornerRadius: 22
            shadowRadius: 12

            // Scrolls in a window too low for the whole overview, so nothing is cut at its bottom.
            Flickable {
                objectName: "settingsSidebarScroller"
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: overview.implicitHeight
                boundsBehavior: Flickable.StopAtBounds

                ColumnLayout {
                    id: overview
                    width: parent.width
                    spacing: 13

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
                                objectName: "sectionButton_" + modelData.section
                                Layout.fillWidth: true
                                title: root.t(modelData.title)
                                icon: modelData.icon
                                isSelected: root.page.selectedSection === modelData.section
                                selectedBackground: root.selectedBackground
                                verticalPadding: 10
                                onClicked: root.page.selectedSection = modelData.section
                            }
                        }
                    }

                    SettingsDivider {}

                    ColumnLayout {
                        objectName: "settingsOverviewLines"
                        Layout.fillWidth: true
                        spacing: 12

                        Repeater {
                            model: [
                                { text: root.t("managedCloudService"), icon: "cloud.fill" },
                                { text: root.page.qualityTitle, icon: "wand.and.stars" },
                                { text: root.page.formatTitle, icon: "doc.richtext" },
                                { text: root.page.providerTitle, icon: "cloud" }
                            ]

                            delegate: RowLayout {
                                required property var modelData
                                required property int index
                                Layout.fillWidth: true
                                spacing: 6

                                SymbolIcon {
                                    name: modelData.icon
                                    color: Theme.colors.secondaryLabel
                                    pixelSize: Theme.fonts.callout.pixelSize
                                }

                                Text {
                                    objectName: "overviewLine" + index
                                    Layout.fillWidth: true
                                    wrapMode: Text.Wrap
                                    text: modelData.text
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

        detail: Flickable {
            id: scroller
            objectName: "settingsDetail"
            clip: true
            contentWidth: width
            contentHeight: cards.implicitHeight + 3
            boundsBehavior: Flickable.StopAtBounds

            Behavior on contentY {
                id: scrolling
                enabled: false
                NumberAnimation { duration: 240; easing.type: Easing.InOutQuad }
            }

            Connections {
                target: root.page
                function onScrollToSection(section) {
                    const card = cards.cardFor(section);
                    if (!card)
                        return;
                    scrolling.enabled = true;
                    scroller.contentY = Math.min(card.y, Math.max(0, scroller.contentHeight - scroller.height));
                    scrolling.enabled = false;
                }
            }

            ColumnLayout {
                id: cards
                width: scroller.width - 3
                spacing: 14

                function cardFor(section) {
                    return { general: generalCard, api: apiCard, render: renderCard, data: dataCard, about: aboutCard }[section];
                }

                SettingsCard {
                    id: generalCard
                    objectName: "card_general"
                    Layout.fillWidth: true
                    title: root.t("generalSettings")
                    icon: "switch.2"

                    SettingRow {
                        title: root.t("language")
                        icon: "globe"
                        SettingsMenu {
                            objectName: "languageMenu"
                            choices: root.page.languageChoices
                            currentIndex: root.page.languageIndex
                            onChose: value => Localizer.selected = value
                        }
                    }
                    SettingsDivider {}
                    SettingRow {
                        title: root.t("appearance")
                        icon: "circle.lefthalf.filled"
                        SettingsMenu {
                            objectName: "appearanceMenu"
                            choices: root.page.appearanceChoices
                            currentIndex: root.page.appearanceIndex
                            onChose: value => root.page.appearanceMode = value
                        }
                    }
                    SettingsDivider {}
                    SettingRow {
                        title: root.t("keepSignedIn")
                        icon: "key.horizontal"
                        HighContrastSettingsSwitch {
                            objectName: "keepSignedInSwitch"
                            anchors.right: parent.right
                            isOn: root.page.keepSignedIn
                            accessibilityLabel: root.t("keepSignedIn")
                            valueText: Localizer.t(isOn ? "toggleOn" : "toggleOff", Localizer.language)
                            onToggled: on => root.page.keepSignedIn = on
                        }
                    }
                    Caption { text: root.t("keepSignedInHelp") }
                }

                SettingsCard {
                    id: apiCard
                    objectName: "card_api"
                    Layout.fillWidth: true
                    title: root.t("apiSettings")
                    icon: "cloud"
                    compact: true

                    SettingRow {
                        title: root.t("managedCloudService")
                        icon: "lock.shield"
                        BorderedButton {
                            objectName: "checkServiceButton"
                            symbol: "arrow.triangle.2.circlepath"
                            width: parent.width
                            text: root.t("checkService")
                            enabled: !root.page.checkingService
                            onClicked: root.page.checkCloudService()
                        }
                    }
                    Caption { text: root.t("managedCloudServiceHelp") }
                    SettingsDivider {}
                    SettingRow {
                        title: root.t("imageProvider")
                        icon: "cloud"
                        SettingsMenu {
                            objectName: "providerMenu"
                            choices: root.page.providerChoices
                            currentIndex: root.page.providerIndex
                            onChose: value => root.page.providerRawValue = value
                        }
                    }
                    Caption { text: root.t("imageProviderHelp") }
                    RowLayout {
                        visible: root.page.hasServiceResult
                        Layout.fillWidth: true
                        spacing: 8
                        Text {
                            objectName: "serviceStatus"
                            Layout.fillWidth: true
                            text: root.page.serviceStatusText
                            wrapMode: Text.Wrap
                            font: Theme.fonts.caption
                            color: root.page.serviceStatusIsWarning ? Theme.colors.warningText : Theme.colors.successText
                        }
                        Text {
                            objectName: "serviceLastChecked"
                            text: root.page.lastServiceCheckText
                            font: Theme.fonts.caption2
                            color: Theme.colors.tertiaryLabel
                        }
                    }
                }

                SettingsCard {
                    id: renderCard
                    objectName: "card_render"
                    Layout.fillWidth: true
                    title: root.t("renderSettings")
                    icon: "photo"

                    SettingRow {
                        title: root.t("imageQuality")
                        icon: "wand.and.stars"
                        SettingsMenu {
                            objectName: "qualityMenu"
                            choices: root.page.qualityChoices
                            currentIndex: root.page.qualityIndex
                            onChose: value => root.page.qualityRawValue = value
                        }
                    }
                    SettingsDivider {}
                    SettingRow {
                        title: root.t("imageFormat")
                        icon: "doc.richtext"
                        SettingsMenu {
                            objectName: "formatMenu"
                            choices: root.page.formatChoices
                            currentIndex: root.page.formatIndex
                            onChose: value => root.page.formatRawValue = value
                        }
                    }
                    SettingsDivider {}
                    Repeater {
                        model: [
                            { key: "customerSafeMode", icon: "shield.checkered", property: "customerSafeMode" },
                            { key: "openOutputOnFinish", icon: "folder.badge.plus", property: "openOutputOnFinish" },
                            { key: "generationNotifications", icon: "bell.badge", property: "generationNotificationsEnabled" }
                        ]
                        delegate: SettingRow {
                            required property var modelData
                            title: root.t(modelData.key)
                            icon: modelData.icon
                            HighContrastSettingsSwitch {
                                objectName: modelData.property + "Switch"
                                anchors.right: parent.right
                                isOn: root.page[modelData.property]
                                accessibilityLabel: root.t(modelData.key)
                                valueText: Localizer.t(isOn ? "toggleOn" : "toggleOff", Localizer.language)
                                onToggled: on => root.page[modelData.property] = on
                            }
                        }
                    }
                    Caption { text: root.t("generationNotificationsHelp") }
                    Caption {
                        objectName: "notificationPermissionDenied"
                        visible: root.page.notificationPermissionDenied
                        text: root.t("notificationPermissionDenied")
                        color: Theme.colors.warningText
                    }
                    Caption { text: root.t("imageQualityHelp") }
                }

                SettingsCard {
                    id: dataCard
                    objectName: "card_data"
                    Layout.fillWidth: true
                    title: root.t("dataManagement")
                    icon: "externaldrive"

                    Caption { text: root.t("dataManagementHelp"); font: Theme.fonts.callout }
                    Caption { text: root.t("historyServerDataHelp"); font: Theme.fonts.callout }
                    SettingsDivider {}
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        Text {
                            Layout.fillWidth: true
                            text: root.t("aiDataConsentStatus")
                            wrapMode: Text.Wrap
                            font: Theme.fonts.subheadline
                            color: Theme.colors.label
                        }
                        ColumnLayout {
                            spacing: 5
                            Text {
                                objectName: "consentStatus"
                                Layout.alignment: Qt.AlignRight
                                text: root.page.consentStatusText
                                font: Theme.fonts.caption
                                color: Theme.colors.secondaryLabel
                            }
                            RowLayout {
                                spacing: 10
                                BorderedButton {
                                    objectName: "viewConsentButton"
                                    text: root.t("viewAIDataConsent")
                                    onClicked: root.page.viewAIDataConsent()
                                }
                                BorderedButton {
                                    objectName: "revokeConsentButton"
                                    destructive: true
                                    text: root.t("revokeAIDataConsent")
                                    enabled: root.page.revokeConsentEnabled
                                    onClicked: root.page.requestRevokeAIDataConsent()
                                }
                            }
                        }
                    }
                    RowLayout {
                        BorderedButton {
                            objectName: "openAppDataButton"
                            symbol: "folder"
                            text: root.t("openAppData")
                            onClicked: root.page.openAppData()
                        }
                        BorderedButton {
                            objectName: "clearHistoryButton"
                            symbol: "trash"
                            destructive: true
                            text: root.t("clearHistory")
                            enabled: root.page.clearHistoryEnabled
                            onClicked: root.page.requestClearHistory()
                        }
                        Item { Layout.fillWidth: true }
                    }
                    SettingsDivider { visible: root.page.isSignedIn }
                    RowLayout {
                        objectName: "deleteAccountRow"
                        visible: root.page.isSignedIn
                        Layout.fillWidth: true
                        spacing: 16
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                text: root.page.accountDeletionTitle
                                font: Theme.fonts.subheadline
                                color: Theme.colors.label
                            }
                            Caption { text: root.page.accountDeletionSummary }
                        }
                        Text {
                            objectName: "deletingAccount"
                            visible: root.page.isDeletingAccount
                            text: root.page.accountDeletionWorking
                            font: Theme.fonts.caption
                            color: Theme.colors.secondaryLabel
                        }
                        BorderedButton {
                            objectName: "deleteAccountButton"
                            symbol: "trash"
                            destructive: true
                            visible: !root.page.isDeletingAccount
                            text: root.page.accountDeletionTitle
                            enabled: root.page.deleteAccountEnabled
                            onClicked: root.page.requestDeleteAccount()
                        }
                    }
                }

                SettingsCard {
                    id: aboutCard
                    objectName: "card_about"
                    Layout.fillWidth: true
                    title: root.t("aboutApp")
                    icon: "info.circle"

                    Caption { text: root.t("aboutAppDescription"); font: Theme.fonts.callout }
                    SettingsDivider {}
                    SettingRow {
                        title: root.t("developerCompany")
                        icon: "building.2"
                        TextEdit {
                            anchors.right: parent.right
                            readOnly: true
                            selectByMouse: true
                            text: "TALVERIN INC."
                            font.bold: true
                            color: Theme.colors.label
                        }
                    }
                    SettingRow {
                        title: root.t("officialWebsite")
                        icon: "globe"
                        LinkText { label: root.page.websiteText; onClicked: root.page.openWebsite() }
                    }
                    SettingRow {
                        title: root.t("supportEmail")
                        icon: "envelope"
                        LinkText { label: root.page.supportAddress; onClicked: root.page.openSupportMail() }
                    }
                    SettingRow {
                        title: root.t("privacyPolicy")
                        icon: "lock.doc"
                        BorderedButton {
                            width: parent.width
                            text: root.t("viewDocument")
                            onClicked: root.page.openPrivacyPolicy()
                        }
                    }
                    SettingRow {
                        title: root.t("termsOfService")
                        icon: "doc.text"
                        BorderedButton {
                            width: parent.width
                            text: root.t("viewDocument")
                            onClicked: root.page.openTermsOfService()
                        }
                    }
                    SettingRow {
                        title: root.t("reportIssue")
                        icon: "ladybug"
                        BorderedButton {
                            objectName: "reportIssueButton"
                            symbol: "arrow.up.right.square"
                            anchors.right: parent.right
                            text: root.t("reportIssue")
                            onClicked: root.page.reportIssue()
                        }
                    }
                    SettingsDivider {}
                    Text {
                        text: root.t("privacySummary")
                        font: Theme.fonts.subheadline
                        color: Theme.colors.label
                    }
                    Caption { text: root.t("privacySummaryDescription") }
                }
            }
        }
    }

    Repeater {
        model: root.page.dialogs

        delegate: InWindowDialog {
            required property var modelData
            objectName: "settingsDialog" + modelData.number
            presented: true
            title: modelData.title
            message: modelData.message
            icon: modelData.icon
            dialogStyle: modelData.style
            primaryTitle: modelData.primaryTitle
            primaryIcon: modelData.primaryIcon
            primaryIsDestructive: modelData.primaryIsDestructive
            secondaryTitle: modelData.secondaryTitle
            onPrimary: root.page.dialogPrimary(modelData.number)
            onSecondary: root.page.dialogSecondary(modelData.number)
        }
    }
}
