import QtQuick
import QtQuick.Layouts
import Lumerant.Design

// The title block of a secondary page: a coral tile, title and subtitle, and an optional note.
Item {
    id: root

    property string title
    property string subtitle
    property string icon
    // Empty: no note.
    property string trailing

    objectName: "pageHeader"
    implicitHeight: Math.max(52, row.implicitHeight) + 8
    implicitWidth: row.implicitWidth + 8

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 4
        spacing: 8

        Rectangle {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            radius: 15
            color: DesignRules.withAlpha(Theme.colors.coral, 0.11)
            border.width: 1
            border.color: DesignRules.withAlpha(Theme.colors.coral, 0.16)

            SymbolIcon {
                anchors.centerIn: parent
                name: root.icon
                color: Theme.colors.coral
                pixelSize: 22
            }
        }

        ColumnLayout {
            spacing: 3
            Layout.fillWidth: true
            Layout.minimumWidth: Math.min(implicitWidth, 160)

            Text {
                objectName: "pageHeaderTitle"
                Layout.fillWidth: true
                text: root.title
                font.family: Theme.fonts.largeTitle.family
                font.pixelSize: 25
                font.weight: Font.Bold
                color: Theme.colors.label
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(25 * 0.78)
            }

            Text {
                objectName: "pageHeaderSubtitle"
                Layout.fillWidth: true
                text: root.subtitle
                font: Theme.fonts.callout
                color: Theme.colors.secondaryLabel
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }

        Text {
            objectName: "pageHeaderTrailing"
            visible: root.trailing.length > 0
            Layout.maximumWidth: Math.min(implicitWidth, root.width * 0.3)
            text: root.trailing
            font: Theme.fonts.caption
            color: Theme.colors.secondaryLabel
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
