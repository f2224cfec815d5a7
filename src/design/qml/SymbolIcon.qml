pragma ComponentBehavior: Bound

import QtQuick
import Lumerant.Design

// A system symbol drawn from the icon font, tinted and sized like the text beside it.
Item {
    id: root

    property string name
    property color color: Theme.colors.label
    // The font size of the text the symbol stands beside.
    property real pixelSize: 13

    implicitWidth: glyph.implicitWidth
    implicitHeight: glyph.implicitHeight

    Text {
        id: glyph
        anchors.centerIn: parent
        text: Symbols.ligature(root.name)
        color: root.color
        font.family: Symbols.fontFamily
        font.pixelSize: Math.round(root.pixelSize * 1.25)
        renderType: Text.QtRendering
    }

    // Most symbols have no badge: the badge is made only for those that do.
    Repeater {
        model: {
            const badge = Symbols.badge(root.name);
            return badge.length > 0 ? [badge] : [];
        }

        delegate: Text {
            required property string modelData

            objectName: "symbolBadge"
            text: modelData
            color: root.color
            font.family: Symbols.fontFamily
            font.pixelSize: Math.round(glyph.font.pixelSize * 0.55)
            anchors.right: glyph.right
            anchors.bottom: glyph.bottom
            anchors.rightMargin: -Math.round(font.pixelSize * 0.25)
            anchors.bottomMargin: -Math.round(font.pixelSize * 0.15)
        }
    }
}
