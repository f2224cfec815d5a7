import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Lumerant.Design

// One selectable entry of a navigation or filter list: symbol, title and a check mark when
// selected. The caller changes its selection in `clicked`.
Rectangle {
    id: root

    property string title
    property string icon
    property bool isSelected
    property color selectedBackground: DesignRules.withAlpha(Theme.colors.coral, 0.12)
    property real verticalPadding: 8
    signal clicked

    readonly property color foreground: isSelected ? Theme.colors.coral : Theme.colors.label

    objectName: "selectionRow"
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 2 * verticalPadding
    radius: 10
    color: isSelected ? selectedBackground : DesignRules.withAlpha(Theme.colors.label, 0.035 / 0.85)

    AbstractButton {
        id: button
        objectName: "selectionRowButton"
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: root.verticalPadding
        anchors.bottomMargin: root.verticalPadding
        onClicked: root.clicked()
        Accessible.name: root.title
        background: null

        contentItem: RowLayout {
            id: row
            spacing: 8

            SymbolIcon {
                Layout.preferredWidth: 20
                name: root.icon
                color: root.foreground
                pixelSize: Theme.fonts.body.pixelSize
            }

            Text {
                objectName: "selectionRowTitle"
                Layout.fillWidth: true
                text: root.title
                font: Theme.fonts.body
                color: root.isSelected ? Theme.colors.accentText : Theme.colors.label
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(Theme.fonts.body.pixelSize * 0.78)
            }

            SymbolIcon {
                objectName: "selectionRowCheck"
                visible: root.isSelected
                name: "checkmark"
                color: root.foreground
                pixelSize: Theme.fonts.caption.pixelSize
            }
        }
    }
}
