import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design

// One credit pack: its name, artwork, credits, what they pay for and the buy button. Everything
// it shows comes from one map of RechargePage.packs.
CardSurface {
    id: root

    required property var card
    signal buy(string productID)

    objectName: "creditPackCard"
    cornerRadius: 22
    shadowRadius: 10
    implicitWidth: column.implicitWidth + 36
    implicitHeight: Math.max(260, column.implicitHeight + 36)

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: root.width - 36
        spacing: 13

        RowLayout {
            Layout.fillWidth: true

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                Text {
                    objectName: "creditPackTitle"
                    Layout.fillWidth: true
                    text: root.card.title
                    font.family: Theme.fonts.title3.family
                    font.pixelSize: Theme.fonts.title3.pixelSize
                    font.weight: Font.Bold
                    color: Theme.colors.label
                    elide: Text.ElideRight
                }

                Text {
                    Layout.fillWidth: true
                    text: root.card.subtitle
                    font: Theme.fonts.caption
                    color: Theme.colors.secondaryLabel
                    wrapMode: Text.Wrap
                }
            }

            SymbolIcon {
                objectName: "creditPackSymbol"
                Layout.alignment: Qt.AlignTop
                name: root.card.symbol
                color: Theme.colors.coral
                pixelSize: Theme.fonts.title3.pixelSize
            }
        }

        CreditPackArtwork {
            Layout.alignment: Qt.AlignHCenter
            Layout.minimumHeight: 68
            tier: root.card.tier
        }

        Row {
            spacing: 6

            Text {
                id: units
                objectName: "creditPackUnits"
                text: root.card.creditUnits
                font.pixelSize: 34
                font.weight: Font.Bold
                color: Theme.colors.label
            }

            Text {
                anchors.baseline: units.baseline
                text: Localizer.t("generationCredits", Localizer.language)
                font.family: Theme.fonts.callout.family
                font.pixelSize: Theme.fonts.callout.pixelSize
                font.weight: Font.DemiBold
                color: Theme.colors.secondaryLabel
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5

            Repeater {
                model: root.card.estimates

                RowLayout {
                    id: estimate
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 6

                    SymbolIcon {
                        name: "photo.on.rectangle.angled"
                        color: Theme.colors.coral
                        pixelSize: Theme.fonts.caption.pixelSize
                    }

                    Text {
                        Layout.fillWidth: true
                        text: estimate.modelData.title
                        font.family: Theme.fonts.caption.family
                        font.pixelSize: Theme.fonts.caption.pixelSize
                        font.weight: Font.Medium
                        color: Theme.colors.label
                        wrapMode: Text.Wrap
                    }

                    Text {
                        objectName: "creditEstimateCount"
                        Layout.leftMargin: 4
                        text: estimate.modelData.count
                        font.family: Theme.fonts.caption.family
                        font.pixelSize: Theme.fonts.caption.pixelSize
                        font.weight: Font.Medium
                        color: Theme.colors.accentText
                    }
                }
            }
        }

        Text {
            Layout.fillWidth: true
            text: Localizer.t("creditsNeverExpire", Localizer.language)
            font: Theme.fonts.caption
            color: Theme.colors.secondaryLabel
            wrapMode: Text.Wrap
        }

        AccountButton {
            objectName: "creditPackBuyButton"
            Layout.fillWidth: true
            Layout.minimumHeight: 34
            prominent: true
            enabled: root.card.buyEnabled
            text: root.card.priceText
            Accessible.name: root.card.accessibilityLabel
            onClicked: root.buy(root.card.productID)

            BusyIndicator {
                anchors.verticalCenter: parent.verticalCenter
                x: 10
                width: 18
                height: 18
                visible: root.card.showsSpinner
                running: visible
            }
        }
    }
}
