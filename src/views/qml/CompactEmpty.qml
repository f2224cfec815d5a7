import QtQuick
import Lumerant
import Lumerant.Design

// A small centred placeholder: a symbol above a short text.
Column {
    id: root

    property string title
    property string icon

    objectName: "compactEmpty"
    spacing: 10
    padding: 8

    SymbolIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: root.icon
        color: Theme.colors.tertiaryLabel
        pixelSize: 24
    }

    Text {
        objectName: "compactEmptyText"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, 240)
        text: root.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.colors.secondaryLabel
        font.family: Theme.fonts.callout.family
        font.pixelSize: Theme.fonts.callout.pixelSize
        font.weight: Font.Medium
    }
}
