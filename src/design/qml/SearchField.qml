import QtQuick
import QtQuick.Controls
import Lumerant.Design

// The one-line search box: a magnifying glass, the text and a clear button while there is text.
// Every styling value is the caller's.
Rectangle {
    id: root

    property alias text: field.text
    property string placeholder
    property string clearLabel
    property real horizontalPadding: 10
    property real verticalPadding: 6
    // Negative: no fixed height, the content and padding decide.
    property real fixedHeight: -1
    property real cornerRadius: 10
    property color fill: Theme.colors.fill
    property real strokeOpacity: 0.08

    // The width at which the placeholder shows whole, for a caller that makes room for it.
    readonly property real placeholderWidth: 2 * horizontalPadding + glass.width + 8 + Math.ceil(hint.advanceWidth) + 1

    objectName: "searchField"
    implicitWidth: 200
    implicitHeight: fixedHeight >= 0 ? fixedHeight : Math.max(glass.implicitHeight, field.implicitHeight) + 2 * verticalPadding
    radius: cornerRadius
    color: fill
    border.width: strokeOpacity > 0 ? 1 : 0
    border.color: DesignRules.withAlpha(Theme.colors.label, strokeOpacity / 0.85)

    TextMetrics {
        id: hint
        font: field.font
        text: root.placeholder
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: root.horizontalPadding
        anchors.rightMargin: root.horizontalPadding
        spacing: 8

        SymbolIcon {
            id: glass
            anchors.verticalCenter: parent.verticalCenter
            name: "magnifyingglass"
            color: Theme.colors.secondaryLabel
            pixelSize: Theme.fonts.body.pixelSize
        }

        TextField {
            id: field
            objectName: "searchFieldInput"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - glass.width - parent.spacing - (clear.visible ? clear.width + parent.spacing : 0)
            placeholderText: root.placeholder
            placeholderTextColor: Theme.colors.tertiaryLabel
            color: Theme.colors.label
            font: Theme.fonts.body
            padding: 0
            background: null
            selectByMouse: true
            // The box shows no label of its own: its placeholder names it.
            Accessible.name: root.placeholder
        }

        AbstractButton {
            id: clear
            objectName: "searchFieldClear"
            anchors.verticalCenter: parent.verticalCenter
            visible: field.text.length > 0
            implicitWidth: icon.implicitWidth
            implicitHeight: icon.implicitHeight
            onClicked: field.text = ""
            Accessible.name: root.clearLabel

            contentItem: SymbolIcon {
                id: icon
                name: "xmark.circle.fill"
                color: Theme.colors.secondaryLabel
                pixelSize: Theme.fonts.body.pixelSize
            }

            background: null

            HoverTip {
                text: root.clearLabel
            }
        }
    }
}
