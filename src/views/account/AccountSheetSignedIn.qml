import QtQuick
import QtQuick.Layouts
import Lumerant.Design
import Lumerant.Views

// The signed-in part of the account sheet: identity card, status row, link section and actions.
ColumnLayout {
    id: root

    required property AccountSheetModel sheet

    objectName: "signedInContent"
    spacing: 14
    enabled: sheet.contentEnabled

    CardSurface {
        objectName: "identityCard"
        Layout.fillWidth: true
        cornerRadius: 18
        shadowRadius: 8
        implicitWidth: identityRow.implicitWidth + 32
        implicitHeight: identityRow.implicitHeight + 32

        RowLayout {
            id: identityRow
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 14

            AccountAvatar {
                avatar: root.sheet.avatar
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                Row {
                    id: nameLine
                    Layout.fillWidth: true
                    spacing: 7

                    Text {
                        objectName: "accountDisplayName"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, nameLine.width - badge.width - nameLine.spacing)
                        text: root.sheet.displayName
                        textFormat: Text.PlainText
                        font.family: Theme.fonts.title3.family
                        font.pixelSize: Theme.fonts.title3.pixelSize
                        font.weight: Font.Bold
                        color: Theme.colors.label
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }

                    VerificationBadge {
                        id: badge
                        anchors.verticalCenter: parent.verticalCenter
                        status: root.sheet.verificationStatus
                        badgeStyle: "labeled"
                    }
                }

                Text {
                    objectName: "accountEmail"
                    Layout.fillWidth: true
                    text: root.sheet.email
                    textFormat: Text.PlainText
                    font: Theme.fonts.callout
                    color: Theme.colors.secondaryLabel
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }

                RowLayout {
                    objectName: "accountOrganization"
                    visible: root.sheet.showsOrganization
                    Layout.fillWidth: true
                    spacing: 5

                    SymbolIcon {
                        name: "building.2.fill"
                        color: Theme.colors.staffGold
                        pixelSize: Theme.fonts.caption.pixelSize
                    }

                    Text {
                        Layout.fillWidth: true
                        text: root.sheet.organizationName
                        textFormat: Text.PlainText
                        font.family: Theme.fonts.caption.family
                        font.pixelSize: Theme.fonts.caption.pixelSize
                        font.weight: Font.DemiBold
                        color: Theme.colors.staffGold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }

            Rectangle {
                objectName: "linkedProvidersCapsule"
                visible: root.sheet.showsProviderCapsule
                Layout.leftMargin: 12
                implicitWidth: capsuleRow.implicitWidth + 20
                implicitHeight: capsuleRow.implicitHeight + 12
                radius: height / 2
                color: DesignRules.withAlpha(Theme.colors.coral, 0.09)

                Row {
                    id: capsuleRow
                    anchors.centerIn: parent
                    spacing: 4

                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "checkmark.shield.fill"
                        color: Theme.colors.coral
                        pixelSize: Theme.fonts.caption.pixelSize
                    }

                    Text {
                        objectName: "linkedProvidersText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.sheet.providerCapsuleText
                        font.family: Theme.fonts.caption.family
                        font.pixelSize: Theme.fonts.caption.pixelSize
                        font.weight: Font.DemiBold
                        color: Theme.colors.coral
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "accountStatusRow"
        visible: root.sheet.showsStatusRow || root.sheet.showsUpdateRequiredRow
        Layout.fillWidth: true
        implicitHeight: statusRow.implicitHeight + 28
        radius: 16
        color: DesignRules.withAlpha(Theme.colors.coral, 0.07)

        RowLayout {
            id: statusRow
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 12

            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                name: root.sheet.statusRowSymbol
                color: Theme.colors.coral
                pixelSize: Theme.fonts.title3.pixelSize
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                Text {
                    objectName: "accountStatusTitle"
                    Layout.fillWidth: true
                    text: root.sheet.statusRowTitle
                    font.family: Theme.fonts.callout.family
                    font.pixelSize: Theme.fonts.callout.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.colors.label
                    wrapMode: Text.Wrap
                }

                Text {
                    objectName: "accountStatusDetail"
                    visible: text.length > 0
                    Layout.fillWidth: true
                    text: root.sheet.statusRowDetail
                    textFormat: Text.PlainText
                    font: Theme.fonts.caption
                    color: Theme.colors.secondaryLabel
                    wrapMode: Text.Wrap
                }
            }

            AccountButton {
                objectName: "accountStatusRetryButton"
                visible: root.sheet.statusRowOffersRetry
                enabled: root.sheet.retryEnabled
                symbol: "arrow.clockwise"
                text: Localizer.t("accountStatusRetry", Localizer.language)
                onClicked: root.sheet.retryAccountStatus()
            }
        }
    }

    Rectangle {
        objectName: "linkSection"
        visible: root.sheet.showsLinkSection
        Layout.fillWidth: true
        implicitHeight: linkRow.implicitHeight + 28
        radius: 16
        color: DesignRules.withAlpha(Theme.colors.label, 0.035)

        RowLayout {
            id: linkRow
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 18

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5

                Text {
                    Layout.fillWidth: true
                    text: Localizer.t("linkLoginMethods", Localizer.language)
                    font.family: Theme.fonts.callout.family
                    font.pixelSize: Theme.fonts.callout.pixelSize
                    font.weight: Font.DemiBold
                    color: Theme.colors.label
                    wrapMode: Text.Wrap
                }

                Text {
                    Layout.fillWidth: true
                    text: Localizer.t("linkAccountHelp", Localizer.language)
                    font: Theme.fonts.caption
                    color: Theme.colors.secondaryLabel
                    wrapMode: Text.Wrap
                }
            }

            ColumnLayout {
                spacing: 8

                AccountButton {
                    objectName: "linkCancelButton"
                    visible: root.sheet.showsLinkCancel
                    Layout.alignment: Qt.AlignRight
                    symbol: "xmark.circle"
                    text: Localizer.t("cancelSignIn", Localizer.language)
                    onClicked: root.sheet.cancelSignIn()
                }

                AccountButton {
                    objectName: "linkGoogleButton"
                    visible: root.sheet.showsLinkGoogle
                    Layout.alignment: Qt.AlignRight
                    symbol: "g.circle.fill"
                    text: Localizer.t("linkGoogle", Localizer.language)
                    onClicked: root.sheet.requestGoogleLink()
                }

                AccountButton {
                    objectName: "linkAppleButton"
                    visible: root.sheet.showsLinkApple
                    Layout.alignment: Qt.AlignRight
                    symbol: "apple.logo"
                    text: Localizer.t("linkApple", Localizer.language)
                    onClicked: root.sheet.requestAppleLink()
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        AccountButton {
            objectName: "refreshSessionButton"
            enabled: root.sheet.refreshEnabled
            symbol: "arrow.clockwise"
            text: Localizer.t("refreshLogin", Localizer.language)
            onClicked: root.sheet.refreshSession()
        }

        Item {
            Layout.fillWidth: true
        }

        AccountButton {
            objectName: "signOutButton"
            destructive: true
            symbol: "rectangle.portrait.and.arrow.right"
            text: Localizer.t("signOut", Localizer.language)
            onClicked: root.sheet.signOut()
        }
    }
}
