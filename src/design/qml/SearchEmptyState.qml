import QtQuick
import Lumerant.Design

// Fills a list area when a search finds nothing.
Item {
    id: root

    property string message

    objectName: "searchEmptyState"
    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 48
    Accessible.name: message

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 10

        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "magnifyingglass"
            color: Theme.colors.secondaryLabel
            pixelSize: 24
        }

        WrappingText {
            objectName: "searchEmptyStateMessage"
            maximumWidth: root.width - 48
            text: root.message
            font: Theme.fonts.headline
            color: Theme.colors.label
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
