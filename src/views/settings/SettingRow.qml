import QtQuick
import QtQuick.Layouts
import Lumerant.Design

// A settings row: symbol and title on the left, the control in a column of at least 190 points on
// the right; a control whose value fits neither there nor beside the title moves under it, at the
// row's full width.
GridLayout {
    id: root

    property string title
    property string icon
    default property alias control: controlArea.data
    // The width the control needs to show its value whole; the column widens to it where the
    // label keeps its own line.
    property real controlContentWidth: 0
    readonly property real besideWidth: DesignRules.widthForContent(
        190, controlContentWidth, width - columnSpacing - 20 - 10 - label.implicitWidth)

    columns: besideWidth < controlContentWidth && controlContentWidth <= width ? 1 : 2
    Layout.fillWidth: true
    Layout.minimumHeight: 36
    columnSpacing: 12
    rowSpacing: 4

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        SymbolIcon {
            Layout.preferredWidth: 20
            name: root.icon
            pixelSize: Theme.fonts.body.pixelSize
        }

        Text {
            id: label
            Layout.fillWidth: true
            text: DesignRules.unbrokenWords(root.title)
            font: Theme.fonts.body
            color: Theme.colors.label
            wrapMode: Text.Wrap
        }
    }

    Item {
        id: controlArea
        readonly property real controlWidth: root.columns === 1 ? root.width : root.besideWidth
        Layout.preferredWidth: controlWidth
        Layout.minimumWidth: controlWidth
        Layout.maximumWidth: controlWidth
        Layout.preferredHeight: childrenRect.height
    }
}
