pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The settings page's detail: the five section cards in a list that scrolls a chosen section's
// card to the top.
Flickable {
    id: scroller

    required property SettingsPage page

    function t(key: string): string {
        return Localizer.t(key, Localizer.language);
    }

    objectName: "settingsDetail"
    clip: true
    contentWidth: width
    contentHeight: cards.implicitHeight + 3
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    Behavior on contentY {
        id: scrolling
        enabled: false
        NumberAnimation { duration: 240; easing.type: Easing.InOutQuad }
    }

    Connections {
        target: scroller.page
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

        function cardFor(section: int): Item {
            return [generalCard, apiCard, renderCard, dataCard, aboutCard][section];
        }

        SettingsCard {
            id: generalCard
            objectName: "card_general"
            Layout.fillWidth: true
            title: scroller.t("generalSettings")
            icon: "switch.2"

            SettingRow {
                title: scroller.t("language")
                icon: "globe"
                SettingsMenu {
                    objectName: "languageMenu"
                    accessibilityLabel: scroller.t("language")
                    choices: scroller.page.languageChoices
                    currentIndex: scroller.page.languageIndex
                    onChose: value => Localizer.selected = value
                }
            }
            SettingsDivider {}
            SettingRow {
                title: scroller.t("appearance")
                icon: "circle.lefthalf.filled"
                SettingsMenu {
                    objectName: "appearanceMenu"
                    accessibilityLabel: scroller.t("appearance")
                    choices: scroller.page.appearanceChoices
                    currentIndex: scroller.page.appearanceIndex
                    onChose: value => scroller.page.appearanceMode = value
                }
            }
            SettingsDivider {}
            SettingRow {
                title: scroller.t("keepSignedIn")
                icon: "key.horizontal"
                HighContrastSettingsSwitch {
                    objectName: "keepSignedInSwitch"
                    anchors.right: parent.right
                    isOn: scroller.page.keepSignedIn
                    accessibilityLabel: scroller.t("keepSignedIn")
                    onSwitched: on => scroller.page.keepSignedIn = on
                }
            }
            Caption { text: DesignRules.unbrokenWords(scroller.t("keepSignedInHelp")) }
        }

        SettingsCard {
            id: apiCard
            objectName: "card_api"
            Layout.fillWidth: true
            title: scroller.t("apiSettings")
            icon: "cloud"
            compact: true

            SettingRow {
                title: scroller.t("managedCloudService")
                icon: "lock.shield"
                BorderedButton {
                    objectName: "checkServiceButton"
                    symbol: "arrow.triangle.2.circlepath"
                    width: parent.width
                    text: scroller.t("checkService")
                    enabled: !scroller.page.checkingService
                    onClicked: scroller.page.checkCloudService()
                }
            }
            Caption { text: DesignRules.unbrokenWords(scroller.t("managedCloudServiceHelp")) }
            SettingsDivider {}
            SettingRow {
                title: scroller.t("imageProvider")
                icon: "cloud"
                controlContentWidth: providerMenu.implicitWidth
                SettingsMenu {
                    id: providerMenu
                    objectName: "providerMenu"
                    accessibilityLabel: scroller.t("imageProvider")
                    choices: scroller.page.providerChoices
                    currentIndex: scroller.page.providerIndex
                    onChose: value => scroller.page.providerRawValue = value
                }
            }
            Caption { text: DesignRules.unbrokenWords(scroller.t("imageProviderHelp")) }
            RowLayout {
                visible: scroller.page.hasServiceResult
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "serviceStatus"
                    Layout.fillWidth: true
                    text: scroller.page.serviceStatusText
                    wrapMode: Text.Wrap
                    font: Theme.fonts.caption
                    color: scroller.page.serviceStatusIsWarning ? Theme.colors.warningText : Theme.colors.successText
                }
                Text {
                    objectName: "serviceLastChecked"
                    text: scroller.page.lastServiceCheckText
                    font: Theme.fonts.caption2
                    color: Theme.colors.tertiaryLabel
                }
            }
        }

        SettingsCard {
            id: renderCard
            objectName: "card_render"
            Layout.fillWidth: true
            title: scroller.t("renderSettings")
            icon: "photo"

            SettingRow {
                title: scroller.t("imageQuality")
                icon: "wand.and.stars"
                SettingsMenu {
                    objectName: "qualityMenu"
                    accessibilityLabel: scroller.t("imageQuality")
                    choices: scroller.page.qualityChoices
                    currentIndex: scroller.page.qualityIndex
                    onChose: value => scroller.page.qualityRawValue = value
                }
            }
            SettingsDivider {}
            SettingRow {
                title: scroller.t("imageFormat")
                icon: "doc.richtext"
                SettingsMenu {
                    objectName: "formatMenu"
                    accessibilityLabel: scroller.t("imageFormat")
                    choices: scroller.page.formatChoices
                    currentIndex: scroller.page.formatIndex
                    onChose: value => scroller.page.formatRawValue = value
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
                    id: switchRow
                    required property var modelData
                    title: scroller.t(modelData.key)
                    icon: modelData.icon
                    HighContrastSettingsSwitch {
                        objectName: switchRow.modelData.property + "Switch"
                        anchors.right: parent.right
                        isOn: scroller.page[switchRow.modelData.property]
                        accessibilityLabel: scroller.t(switchRow.modelData.key)
                        onSwitched: on => scroller.page[switchRow.modelData.property] = on
                    }
                }
            }
            Caption { text: DesignRules.unbrokenWords(scroller.t("generationNotificationsHelp")) }
            Caption {
                objectName: "notificationPermissionDenied"
                visible: scroller.page.notificationPermissionDenied
                text: scroller.t("notificationPermissionDenied")
                color: Theme.colors.warningText
            }
            Caption { text: DesignRules.unbrokenWords(scroller.t("imageQualityHelp")) }
        }

        SettingsCard {
            id: dataCard
            objectName: "card_data"
            Layout.fillWidth: true
            title: scroller.t("dataManagement")
            icon: "externaldrive"

            Caption { text: DesignRules.unbrokenWords(scroller.t("dataManagementHelp")); font: Theme.fonts.callout }
            Caption { text: DesignRules.unbrokenWords(scroller.t("historyServerDataHelp")); font: Theme.fonts.callout }
            SettingsDivider {}
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Text {
                    Layout.fillWidth: true
                    text: scroller.t("aiDataConsentStatus")
                    wrapMode: Text.Wrap
                    font: Theme.fonts.subheadline
                    color: Theme.colors.label
                }
                ColumnLayout {
                    spacing: 5
                    Text {
                        objectName: "consentStatus"
                        Layout.alignment: Qt.AlignRight
                        text: scroller.page.consentStatusText
                        font: Theme.fonts.caption
                        color: Theme.colors.secondaryLabel
                    }
                    RowLayout {
                        spacing: 10
                        BorderedButton {
                            objectName: "viewConsentButton"
                            text: scroller.t("viewAIDataConsent")
                            onClicked: scroller.page.viewAIDataConsent()
                        }
                        BorderedButton {
                            objectName: "revokeConsentButton"
                            destructive: true
                            text: scroller.t("revokeAIDataConsent")
                            enabled: scroller.page.revokeConsentEnabled
                            onClicked: scroller.page.requestRevokeAIDataConsent()
                        }
                    }
                }
            }
            RowLayout {
                BorderedButton {
                    objectName: "openAppDataButton"
                    symbol: "folder"
                    text: scroller.t("openAppData")
                    onClicked: scroller.page.openAppData()
                }
                BorderedButton {
                    objectName: "clearHistoryButton"
                    symbol: "trash"
                    destructive: true
                    text: scroller.t("clearHistory")
                    enabled: scroller.page.clearHistoryEnabled
                    onClicked: scroller.page.requestClearHistory()
                }
                Item { Layout.fillWidth: true }
            }
            SettingsDivider { visible: scroller.page.isSignedIn }
            RowLayout {
                objectName: "deleteAccountRow"
                visible: scroller.page.isSignedIn
                Layout.fillWidth: true
                spacing: 16
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        text: scroller.page.accountDeletionTitle
                        font: Theme.fonts.subheadline
                        color: Theme.colors.label
                    }
                    Caption { text: DesignRules.unbrokenWords(scroller.page.accountDeletionSummary) }
                }
                Text {
                    objectName: "deletingAccount"
                    visible: scroller.page.isDeletingAccount
                    text: scroller.page.accountDeletionWorking
                    font: Theme.fonts.caption
                    color: Theme.colors.secondaryLabel
                }
                BorderedButton {
                    objectName: "deleteAccountButton"
                    symbol: "trash"
                    destructive: true
                    visible: !scroller.page.isDeletingAccount
                    text: scroller.page.accountDeletionTitle
                    enabled: scroller.page.deleteAccountEnabled
                    onClicked: scroller.page.requestDeleteAccount()
                }
            }
        }

        SettingsCard {
            id: aboutCard
            objectName: "card_about"
            Layout.fillWidth: true
            title: scroller.t("aboutApp")
            icon: "info.circle"

            Caption { text: DesignRules.unbrokenWords(scroller.t("aboutAppDescription")); font: Theme.fonts.callout }
            SettingsDivider {}
            SettingRow {
                title: scroller.t("developerCompany")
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
                title: scroller.t("officialWebsite")
                icon: "globe"
                LinkText { label: scroller.page.websiteText; onClicked: scroller.page.openWebsite() }
            }
            SettingRow {
                title: scroller.t("supportEmail")
                icon: "envelope"
                LinkText { label: scroller.page.supportAddress; onClicked: scroller.page.openSupportMail() }
            }
            SettingRow {
                title: scroller.t("privacyPolicy")
                icon: "lock.doc"
                BorderedButton {
                    objectName: "viewPrivacyPolicyButton"
                    width: parent.width
                    text: scroller.t("viewDocument")
                    // Each document has its View: read with the document it opens.
                    Accessible.name: scroller.t("viewPrivacyPolicy")
                    onClicked: scroller.page.openPrivacyPolicy()
                }
            }
            SettingRow {
                title: scroller.t("termsOfService")
                icon: "doc.text"
                BorderedButton {
                    objectName: "viewTermsOfServiceButton"
                    width: parent.width
                    text: scroller.t("viewDocument")
                    // Each document has its View: read with the document it opens.
                    Accessible.name: scroller.t("viewTermsOfService")
                    onClicked: scroller.page.openTermsOfService()
                }
            }
            SettingRow {
                title: scroller.t("reportIssue")
                icon: "ladybug"
                BorderedButton {
                    objectName: "reportIssueButton"
                    symbol: "arrow.up.right.square"
                    anchors.right: parent.right
                    text: scroller.t("reportIssue")
                    onClicked: scroller.page.reportIssue()
                }
            }
            SettingsDivider {}
            Text {
                text: scroller.t("privacySummary")
                font: Theme.fonts.subheadline
                color: Theme.colors.label
            }
            Caption { text: DesignRules.unbrokenWords(scroller.t("privacySummaryDescription")) }
        }
    }
}
