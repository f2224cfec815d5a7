import QtQuick
import Lumerant.Design

// The small drawing at the head of a credit-pack card, one per tier, made only of shapes and
// symbols in the tier's accent.
Item {
    id: root

    // "starter", "creator" or "studio"
    property string tier: "starter"
    readonly property color accent: tier === "studio" ? Theme.colors.staffGold
                                  : tier === "creator" ? Qt.rgba(0.86, 0.46, 0.19, 1) : Theme.colors.coral

    objectName: "creditPackArtwork"
    implicitWidth: 112
    implicitHeight: 78
    width: 112
    height: 78
    Accessible.ignored: true

    // The shapes take the accent from the artwork: an inline component sees no id of this file.
    component ArtworkCard: Rectangle {
        required property color accent
        radius: 17
        color: DesignRules.withAlpha(Theme.colors.controlBackground, 0.92)
        border.width: 1
        border.color: DesignRules.withAlpha(accent, 0.24)
    }

    component MosaicTile: Rectangle {
        id: tile
        required property color accent
        property alias symbol: tileSymbol.name
        width: 27
        height: 22
        radius: 11
        color: DesignRules.withAlpha(accent, 0.12)

        SymbolIcon {
            id: tileSymbol
            anchors.centerIn: parent
            color: tile.accent
            pixelSize: 10
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 78
        height: 78
        radius: 39
        color: DesignRules.withAlpha(root.accent, 0.10)
    }

    Rectangle {
        anchors.centerIn: parent
        width: 62
        height: 62
        radius: 31
        color: "transparent"
        border.width: 1
        border.color: DesignRules.withAlpha(root.accent, 0.16)
    }

    Item {
        objectName: "starterArtwork"
        visible: root.tier !== "creator" && root.tier !== "studio"
        anchors.fill: parent

        ArtworkCard {
            accent: root.accent
            width: 44
            height: 50
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: -13
            anchors.verticalCenterOffset: 3
            rotation: -9
        }

        ArtworkCard {
            accent: root.accent
            width: 44
            height: 50
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 13
            anchors.verticalCenterOffset: 3
            rotation: 8
        }

        SymbolIcon {
            anchors.centerIn: parent
            name: "photo.fill"
            color: root.accent
            pixelSize: 21
        }
    }

    Item {
        objectName: "creatorArtwork"
        visible: root.tier === "creator"
        anchors.fill: parent
        rotation: -2

        Rectangle {
            anchors.centerIn: parent
            width: 78
            height: 60
            radius: 18
            color: DesignRules.withAlpha(Theme.colors.controlBackground, 0.88)
            border.width: 1
            border.color: DesignRules.withAlpha(root.accent, 0.24)
        }

        Column {
            anchors.centerIn: parent
            spacing: 4

            Row {
                spacing: 4
                MosaicTile { accent: root.accent; symbol: "person.crop.square.fill" }
                MosaicTile { accent: root.accent; symbol: "tshirt.fill" }
            }

            Row {
                spacing: 4
                MosaicTile { accent: root.accent; symbol: "camera.fill" }
                MosaicTile { accent: root.accent; symbol: "wand.and.stars" }
            }
        }
    }

    Item {
        objectName: "studioArtwork"
        visible: root.tier === "studio"
        anchors.fill: parent

        Rectangle {
            anchors.centerIn: parent
            width: 82
            height: 58
            radius: 22
            color: DesignRules.withAlpha(Theme.colors.controlBackground, 0.90)
            border.width: 1
            border.color: DesignRules.withAlpha(root.accent, 0.28)
        }

        SymbolIcon {
            anchors.centerIn: parent
            name: "camera.aperture"
            color: root.accent
            pixelSize: 30
        }

        SymbolIcon {
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 38
            anchors.verticalCenterOffset: -26
            name: "sparkle"
            color: Theme.colors.staffGold
            pixelSize: 14
        }

        SymbolIcon {
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: -41
            anchors.verticalCenterOffset: 27
            name: "sparkle"
            color: Theme.colors.coral
            pixelSize: 9
        }
    }
}
