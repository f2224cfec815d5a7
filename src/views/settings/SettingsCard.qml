import QtQuick
import QtQuick.Layouts
import Lumerant.Design

// A titled settings card: symbol and title above the content, on the design system's card surface.
CardSurface {
    id: root

    property string title
    property string icon
    property bool compact
    default property alias cardContent: body.data

    cornerRadius: 22
    shadowRadius: 12
    implicitHeight: column.implicitHeight + 2 * column.padding

    ColumnLayout {
        id: column

        readonly property real padding: root.compact ? 14 : 16

        x: padding
        y: padding
        width: root.width - 2 * padding
        spacing: root.compact ? 7 : 12

        RowLayout {
            spacing: 10

            SymbolIcon {
                Layout.preferredWidth: 24
                name: root.icon
                pixelSize: Theme.fonts.title2.pixelSize
            }

            Text {
                objectName: "settingsCardTitle"
                text: root.title
                font.family: Theme.fonts.title2.family
                font.pixelSize: Theme.fonts.title2.pixelSize
                font.bold: true
                color: Theme.colors.label
            }
        }

        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 8
        }
    }
}
