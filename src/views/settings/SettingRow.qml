import QtQuick
import QtQuick.Layouts
import Lumerant.Design

// A settings row: symbol and title on the left, the control in a 190-point column on the right.
RowLayout {
    id: root

    property string title
    property string icon
    default property alias control: controlArea.data

    Layout.fillWidth: true
    Layout.minimumHeight: 36
    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        SymbolIcon {
            Layout.preferredWidth: 20
            name: root.icon
            pixelSize: Theme.fonts.body.pixelSize
        }

        Text {
            Layout.fillWidth: true
            text: DesignRules.unbrokenTail(root.title)
            font: Theme.fonts.body
            color: Theme.colors.label
            wrapMode: Text.Wrap
        }
    }

    Item {
        id: controlArea
        Layout.preferredWidth: 190
        Layout.minimumWidth: 190
        Layout.maximumWidth: 190
        Layout.preferredHeight: childrenRect.height
    }
}
