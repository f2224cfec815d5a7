import QtQuick
import Lumerant.Design

// A small centred placeholder: a symbol above a short text.
Column {
    id: root

    property string title
    property string icon
    // The width the placeholder may take: the text wraps within it, and never beyond 240.
    property real maximumWidth: 256

    objectName: "compactEmpty"
    spacing: 10
    padding: 8

    SymbolIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: root.icon
        color: Theme.colors.tertiaryLabel
        pixelSize: 30
    }

    WrappingText {
        objectName: "compactEmptyText"
        anchors.horizontalCenter: parent.horizontalCenter
        maximumWidth: Math.min(240, root.maximumWidth - root.leftPadding - root.rightPadding)
        text: DesignRules.unbrokenWords(root.title)
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        color: Theme.colors.secondaryLabel
        font.family: Theme.fonts.callout.family
        font.pixelSize: Theme.fonts.callout.pixelSize
        font.weight: Font.Medium
    }
}
