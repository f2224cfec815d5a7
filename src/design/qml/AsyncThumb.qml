import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A thumbnail of an image file (at most 320 pixels), decoded off the GUI thread; grey with a
// spinner while loading and a broken-photo symbol when the file cannot be shown. Takes the frame
// its caller gives it.
Item {
    id: root

    property url source
    // "fit" or "fill"
    property string contentMode: "fill"
    readonly property string status: load.status

    objectName: "asyncThumb"

    ImageLoad {
        id: load
        source: root.source
        maxPixelSize: 320
        // A list's pooled row is hidden until it is used again for another file.
        shown: root.visible
    }

    Rectangle {
        anchors.fill: parent
        radius: 7
        visible: load.status !== "ready"
        color: DesignRules.withAlpha(Theme.colors.gray, load.status === "failed" ? 0.12 : 0.15)

        // Built only while loading: a grid of thumbnails builds one per cell, and most pictures are
        // ready before their cell is first drawn.
        Loader {
            anchors.centerIn: parent
            width: Math.min(32, parent.width * 0.6)
            height: width
            active: load.status === "loading"
            sourceComponent: BusyIndicator {
                objectName: "asyncThumbSpinner"
                running: true
            }
        }

        SymbolIcon {
            objectName: "asyncThumbFailure"
            anchors.centerIn: parent
            visible: load.status === "failed"
            name: "photo.badge.exclamationmark"
            color: Theme.colors.secondaryLabel
            pixelSize: Math.min(18, root.height * 0.4)
            Accessible.name: Localizer.t("imageLoadFailed", Localizer.language)
        }
    }

    RoundedImage {
        objectName: "asyncThumbImage"
        anchors.fill: parent
        visible: load.status === "ready"
        image: load.image
        radius: 7
        fill: root.contentMode === "fill"
    }
}
