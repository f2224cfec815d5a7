import QtQuick
import QtQuick.Layouts
import Lumerant.Design

// The strip across the top of the detail column: badge, title, accessory and account capsule.
Item {
    id: root

    property string title
    property string statusText
    property string statusTone: "neutral"
    property string verificationStatus
    property Component accessory

    objectName: "globalStatusBar"
    implicitHeight: Math.max(50, layout.implicitHeight + 10)

    // A translucent wash stands in for the platform's thin material.
    Rectangle {
        anchors.fill: parent
        color: Theme.dark ? Qt.rgba(0.1, 0.1, 0.1, 0.45) : Qt.rgba(1, 1, 1, 0.45)
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 10

        Rectangle {
            objectName: "statusBarBadge"
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            radius: 9
            color: DesignRules.withAlpha(Theme.colors.coral, 0.11)

            SymbolIcon {
                anchors.centerIn: parent
                name: "sparkles"
                color: Theme.colors.coral
                pixelSize: 15
            }
        }

        Text {
            id: titleText
            objectName: "statusBarTitle"
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            Layout.minimumWidth: Math.min(implicitWidth, 60)
            text: root.title
            font.family: Theme.fonts.headline.family
            font.pixelSize: Theme.fonts.headline.pixelSize
            font.weight: Font.Bold
            color: Theme.colors.label
            maximumLineCount: 1
            elide: Text.ElideRight
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.floor(Theme.fonts.headline.pixelSize * 0.78)
        }

        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 12
        }

        Loader {
            objectName: "statusBarAccessory"
            sourceComponent: root.accessory
            Layout.alignment: Qt.AlignVCenter
        }

        StatusCapsule {
            id: capsule
            Layout.maximumWidth: implicitWidth
            Layout.minimumWidth: Math.min(implicitWidth, 120)
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            statusText: root.statusText
            statusTone: root.statusTone
            verificationStatus: root.verificationStatus
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: DesignRules.withAlpha(Theme.colors.label, 0.08 / 0.85)
    }
}
