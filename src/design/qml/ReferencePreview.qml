import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A large preview of an image file (at most 1400 pixels) that takes the space offered, with a
// retry when the file cannot be read.
Item {
    id: root

    property url source
    // Whether a square image should fill the whole frame.
    property bool fillsFrame: false
    readonly property string status: load.status
    readonly property string key: load.key

    objectName: "referencePreview"

    ImageLoad {
        id: load
        source: root.source
        maxPixelSize: 1400
        preview: true
    }

    BusyIndicator {
        objectName: "referencePreviewSpinner"
        anchors.centerIn: parent
        visible: load.status === "loading"
        running: visible
    }

    RoundedImage {
        objectName: "referencePreviewImage"
        readonly property bool fills: DesignRules.previewFillsFrame(root.fillsFrame, load.imageSize.width, load.imageSize.height)
        anchors.fill: parent
        anchors.margins: root.fillsFrame ? 0 : 10
        visible: load.status === "ready"
        image: load.image
        fill: fills
    }

    Column {
        objectName: "referencePreviewFailure"
        anchors.centerIn: parent
        visible: load.status === "failed"
        spacing: 10
        padding: 12

        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "photo.badge.exclamationmark"
            color: Theme.colors.secondaryLabel
            pixelSize: Theme.fonts.title2.pixelSize
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Localizer.t("imageLoadFailed", Localizer.language)
            font: Theme.fonts.caption
            color: Theme.colors.secondaryLabel
        }

        Button {
            id: retry
            objectName: "referencePreviewRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Localizer.t("retryImageLoad", Localizer.language)
            font: Theme.fonts.caption
            leftPadding: 10
            rightPadding: 10
            topPadding: 3
            bottomPadding: 3
            onClicked: load.retry()

            contentItem: Text {
                text: retry.text
                font: retry.font
                color: Theme.colors.label
                horizontalAlignment: Text.AlignHCenter
            }

            background: Rectangle {
                radius: 5
                color: retry.down ? Theme.colors.fill : Theme.colors.controlBackground
                border.width: 1
                border.color: Theme.colors.separator
            }
        }
    }
}
