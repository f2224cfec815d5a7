pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Lumerant.Design
import Lumerant.Views

// The square preview of a history card: the thumbnail of one output image that still exists, the
// position badge and steps, and open and reveal of the image shown.
Item {
    id: root

    required property HistoryPage page
    property alias paths: thumbnail.paths
    property alias isLegacy: thumbnail.isLegacy
    // A 64-bit count, which QML holds as a number.
    property var expectedCount
    readonly property alias thumbnail: thumbnail

    function t(key) {
        return Localizer.t(key, Localizer.language);
    }

    implicitWidth: 146
    implicitHeight: 146

    HistoryThumbnail {
        id: thumbnail
        page: root.page
        expectedCount: root.expectedCount
    }

    component OverlayButton: AbstractButton {
        id: overlayButton

        property string symbol
        property string tip
        property real cornerRadius: 8
        property font symbolFont: Theme.fonts.callout

        Accessible.name: tip
        background: Rectangle {
            radius: overlayButton.cornerRadius
            color: Theme.dark ? Qt.rgba(0.16, 0.155, 0.15, 0.86) : Qt.rgba(1, 1, 1, 0.86)
            border.width: overlayButton.visualFocus ? 2 : 0
            border.color: DesignRules.withAlpha(Theme.colors.coral, 0.7)
        }
        contentItem: Item {
            SymbolIcon {
                anchors.centerIn: parent
                name: overlayButton.symbol
                color: overlayButton.enabled ? Theme.colors.label : Theme.colors.tertiaryLabel
                pixelSize: overlayButton.symbolFont.pixelSize
            }
        }

        HoverTip {
            text: overlayButton.tip
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: DesignRules.withAlpha(Theme.colors.label, 0.045 / 0.85)
    }

    RoundedImage {
        objectName: "thumbnailImage"
        anchors.fill: parent
        visible: thumbnail.hasImage
        image: thumbnail.image
        radius: 18
        fill: true
    }

    BusyIndicator {
        objectName: "thumbnailLoading"
        anchors.centerIn: parent
        width: 28
        height: 28
        visible: !thumbnail.hasImage && thumbnail.isLoading
        running: visible
    }

    // Centred in the room above the open and reveal buttons, so a reason that takes three lines
    // is not drawn under them.
    Item {
        id: placeholderRoom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: actions.top
        anchors.bottomMargin: 4
    }

    Column {
        objectName: "thumbnailPlaceholder"
        anchors.centerIn: placeholderRoom
        width: parent.width - 24
        visible: !thumbnail.hasImage && !thumbnail.isLoading
        spacing: 9

        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: thumbnail.placeholderSymbol
            color: Theme.colors.tertiaryLabel
            pixelSize: 28 / 1.25
        }

        Text {
            objectName: "thumbnailPlaceholderText"
            width: parent.width
            text: DesignRules.unbrokenWords(root.t(thumbnail.placeholderKey))
            font: Theme.fonts.caption
            color: Theme.colors.secondaryLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: "transparent"
        border.width: 1
        border.color: DesignRules.withAlpha(Theme.colors.label, 0.1 / 0.85)
    }

    Rectangle {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        visible: thumbnail.showsSteps
        width: badge.implicitWidth + 14
        height: badge.implicitHeight + 8
        radius: height / 2
        color: Theme.dark ? Qt.rgba(0.16, 0.155, 0.15, 0.86) : Qt.rgba(1, 1, 1, 0.86)

        Text {
            id: badge
            objectName: "thumbnailBadge"
            anchors.centerIn: parent
            text: thumbnail.badgeText
            font.family: Theme.fonts.caption2.family
            font.pixelSize: Theme.fonts.caption2.pixelSize
            font.bold: true
            color: Theme.colors.label
        }
    }

    OverlayButton {
        objectName: "thumbnailPrevious"
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        visible: thumbnail.showsSteps
        width: 24
        height: 34
        cornerRadius: 12
        symbol: "chevron.left"
        symbolFont: Theme.fonts.caption
        tip: root.t("previousImage")
        onClicked: thumbnail.previous()
    }

    OverlayButton {
        objectName: "thumbnailNext"
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        visible: thumbnail.showsSteps
        width: 24
        height: 34
        cornerRadius: 12
        symbol: "chevron.right"
        symbolFont: Theme.fonts.caption
        tip: root.t("nextImage")
        onClicked: thumbnail.next()
    }

    Row {
        id: actions
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        spacing: 6

        OverlayButton {
            objectName: "thumbnailOpen"
            width: 30
            height: 28
            enabled: thumbnail.canAct
            symbol: "arrow.up.right.square"
            tip: root.t("historyOpenImage")
            onClicked: thumbnail.openPreview()
        }

        OverlayButton {
            objectName: "thumbnailReveal"
            width: 30
            height: 28
            enabled: thumbnail.canAct
            symbol: "folder"
            tip: root.t("historyRevealImage")
            onClicked: thumbnail.revealPreview()
        }
    }
}
