import QtQuick
import Lumerant.Design
import Lumerant.Views

// The round account picture over an AccountAvatarModel: the cached photo, else the provider's
// mark or a generic person.
Item {
    id: root

    required property AccountAvatarModel avatar
    readonly property real size: avatar.size
    readonly property int content: avatar.content

    objectName: "accountAvatar"
    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    Component.onCompleted: avatar.shown = true
    Component.onDestruction: avatar.shown = false

    RoundedImage {
        objectName: "accountAvatarPhoto"
        visible: root.content === AccountAvatarModel.Photo
        anchors.fill: parent
        radius: root.size / 2
        fill: true
        image: root.avatar.photo
    }

    Rectangle {
        objectName: "accountAvatarGoogle"
        visible: root.content === AccountAvatarModel.Google || root.content === AccountAvatarModel.GoogleSymbol
        anchors.fill: parent
        radius: root.size / 2
        color: "white"

        RoundedImage {
            visible: root.content === AccountAvatarModel.Google
            anchors.fill: parent
            anchors.margins: root.avatar.logoInset
            fill: false
            image: root.avatar.googleLogo
        }

        SymbolIcon {
            visible: root.content === AccountAvatarModel.GoogleSymbol
            anchors.centerIn: parent
            name: "g.circle.fill"
            color: Theme.colors.coral
            pixelSize: root.avatar.symbolMarkSize / 1.25
        }
    }

    Rectangle {
        objectName: "accountAvatarApple"
        visible: root.content === AccountAvatarModel.Apple
        anchors.fill: parent
        radius: root.size / 2
        color: Theme.dark ? "white" : "black"

        SymbolIcon {
            anchors.centerIn: parent
            name: "apple.logo"
            color: Theme.dark ? "black" : "white"
            pixelSize: root.avatar.appleMarkSize / 1.25
        }
    }

    Item {
        objectName: "accountAvatarPerson"
        visible: root.content === AccountAvatarModel.Person
        anchors.fill: parent

        // A diagonal gradient in a circle: Rectangle gradients run only along an axis.
        Canvas {
            anchors.fill: parent
            readonly property color from: DesignRules.withAlpha(Theme.colors.sand, 0.82)
            readonly property color to: DesignRules.withAlpha(Theme.colors.coral, 0.18)
            onFromChanged: requestPaint()
            onWidthChanged: requestPaint()
            onPaint: {
                const context = getContext("2d");
                context.reset();
                const gradient = context.createLinearGradient(0, 0, width, height);
                gradient.addColorStop(0, from);
                gradient.addColorStop(1, to);
                context.fillStyle = gradient;
                context.beginPath();
                context.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI);
                context.fill();
            }
        }

        SymbolIcon {
            anchors.centerIn: parent
            name: "person.crop.circle.fill"
            color: DesignRules.withAlpha(Theme.colors.coral, 0.78)
            pixelSize: root.avatar.symbolMarkSize / 1.25
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: root.size / 2
        color: "transparent"
        border.width: 1
        border.color: DesignRules.withAlpha(Theme.colors.label, 0.10)
    }
}
