pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The credits page's column: the account card, the usage rule, the packs and the purchase status,
// all from the RechargePage given as `page`.
ColumnLayout {
    id: root

    required property RechargePage page

    spacing: 18

    PageHeader {
        Layout.fillWidth: true
        title: Localizer.t("rechargeTitle", Localizer.language)
        subtitle: Localizer.t("rechargeSubtitle", Localizer.language)
        icon: "creditcard.fill"
    }

    CardSurface {
        objectName: "accountCard"
        Layout.fillWidth: true
        cornerRadius: 20
        shadowRadius: 8
        implicitWidth: accountRow.implicitWidth + 32
        implicitHeight: accountRow.implicitHeight + 32

        RowLayout {
            id: accountRow
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14

            AppLogo {
                objectName: "accountCardLogo"
                visible: !root.page.isSignedIn
                size: 44
            }

            Rectangle {
                objectName: "accountCardVerification"
                visible: root.page.isSignedIn
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                radius: 13
                color: DesignRules.withAlpha(Theme.colors[root.page.verificationColor], 0.09)

                SymbolIcon {
                    anchors.centerIn: parent
                    name: root.page.verificationSymbol
                    color: Theme.colors[root.page.verificationColor]
                    pixelSize: 24 / 1.25
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3

                Text {
                    objectName: "accountCardTitle"
                    Layout.fillWidth: true
                    text: root.page.accountCardTitle
                    textFormat: Text.PlainText
                    font: Theme.fonts.headline
                    color: Theme.colors.label
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }

                Text {
                    objectName: "accountCardSubtitle"
                    Layout.fillWidth: true
                    text: root.page.accountCardSubtitle
                    textFormat: Text.PlainText
                    font: Theme.fonts.caption
                    color: Theme.colors.secondaryLabel
                    elide: Text.ElideRight
                }

                Text {
                    objectName: "organizationCreditsContact"
                    visible: root.page.showsOrganizationContact
                    Layout.fillWidth: true
                    text: Localizer.t("organizationCreditsContact", Localizer.language)
                    font: Theme.fonts.caption2
                    color: Theme.colors.secondaryLabel
                    wrapMode: Text.Wrap
                }
            }

            AccountButton {
                objectName: "signInForPurchaseButton"
                visible: root.page.trailingButton === RechargePage.SignIn
                prominent: true
                symbol: "person.crop.circle.badge.plus"
                text: Localizer.t("signInForPurchase", Localizer.language)
                onClicked: root.page.showAccount()
            }

            AccountButton {
                objectName: "syncPurchasesButton"
                visible: root.page.trailingButton === RechargePage.SyncPurchases
                enabled: root.page.trailingButtonEnabled
                symbol: "arrow.triangle.2.circlepath"
                text: Localizer.t("syncPurchases", Localizer.language)
                onClicked: root.page.refreshPurchases()
            }
        }
    }

    Rectangle {
        objectName: "usageRuleCard"
        Layout.fillWidth: true
        implicitHeight: usageRow.implicitHeight + 20
        radius: 16
        color: DesignRules.withAlpha(Theme.colors.coral, 0.055)
        border.width: 1
        border.color: DesignRules.withAlpha(Theme.colors.coral, 0.13)
        Accessible.role: Accessible.StaticText
        Accessible.name: Localizer.sentences("creditUsageRuleTitle", "creditUsageRuleMessage", Localizer.language)

        RowLayout {
            id: usageRow
            x: 14
            y: 10
            width: parent.width - 28
            spacing: 12

            Rectangle {
                Layout.preferredWidth: 38
                Layout.preferredHeight: 38
                radius: 12
                color: DesignRules.withAlpha(Theme.colors.coral, 0.09)

                SymbolIcon {
                    anchors.centerIn: parent
                    name: "equal.circle.fill"
                    color: Theme.colors.coral
                    pixelSize: 22 / 1.25
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3

                Text {
                    id: usageTitle
                    Layout.fillWidth: true
                    text: Localizer.t("creditUsageRuleTitle", Localizer.language)
                    font.family: Theme.fonts.callout.family
                    font.pixelSize: Theme.fonts.callout.pixelSize
                    font.weight: Font.Bold
                    color: Theme.colors.label
                    wrapMode: Text.Wrap
                }

                Text {
                    id: usageMessage
                    Layout.fillWidth: true
                    text: Localizer.t("creditUsageRuleMessage", Localizer.language)
                    font: Theme.fonts.caption
                    color: Theme.colors.secondaryLabel
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    RowLayout {
        objectName: "packGrid"
        Layout.fillWidth: true
        spacing: 14

        Repeater {
            model: root.page.packs

            CreditPackCard {
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.alignment: Qt.AlignTop
                card: modelData
                onBuy: productID => root.page.purchase(productID)
            }
        }
    }

    ColumnLayout {
        objectName: "rechargeFooter"
        Layout.fillWidth: true
        spacing: 10

        Rectangle {
            objectName: "purchaseStatusLine"
            visible: root.page.hasStatusLine
            Layout.fillWidth: true
            implicitHeight: statusRow.implicitHeight + 24
            radius: 14
            color: DesignRules.withAlpha(Theme.colors[root.page.statusColor], 0.08)

            RowLayout {
                id: statusRow
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 9

                BusyIndicator {
                    visible: root.page.isBusy
                    running: visible
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                }

                SymbolIcon {
                    objectName: "purchaseStatusIcon"
                    visible: !root.page.isBusy
                    name: root.page.statusIcon
                    color: Theme.colors[root.page.statusColor]
                    pixelSize: Theme.fonts.callout.pixelSize
                }

                Text {
                    objectName: "purchaseStatusMessage"
                    Layout.fillWidth: true
                    text: root.page.statusMessage
                    font: Theme.fonts.callout
                    color: Theme.colors.label
                    wrapMode: Text.Wrap
                }

                AccountButton {
                    objectName: "purchaseRetryButton"
                    visible: root.page.shouldOfferRetry
                    text: Localizer.t("purchaseRetry", Localizer.language)
                    onClicked: root.page.refreshPurchases()
                }
            }
        }

        Text {
            objectName: "purchaseFinePrint"
            Layout.fillWidth: true
            text: Localizer.t("purchaseFinePrint", Localizer.language)
            font: Theme.fonts.caption
            color: Theme.colors.secondaryLabel
            wrapMode: Text.Wrap
        }
    }
}
