import QtQuick
import QtQuick.Controls
import Lumerant.Design

// An icon-only button of the queue: the symbol, its tip as tooltip and accessibility label (where
// rows repeat it, the label names the file it acts on instead), the whole frame clickable; bordered
// or plain.
AbstractButton {
    id: root

    property string symbol
    property string tip
    // What the button acts on, where each row has one alike: the row's file, and the key of the
    // action's text that names it ("removeNamed": "Remove %1"), so that each language puts the
    // name in its own place.
    property string subject
    property string namedKey
    property bool bordered: false
    property real side: 22
    property real symbolSize: 13
    property color tint: Theme.colors.label

    implicitWidth: bordered ? Math.max(side, 28) : side
    implicitHeight: bordered ? 24 : side
    opacity: enabled ? 1 : 0.38
    Accessible.name: subject.length > 0 ? Localizer.named(namedKey, subject, Localizer.language) : tip
    Accessible.role: Accessible.Button

    background: Rectangle {
        visible: root.bordered
        radius: 6
        color: root.down ? DesignRules.withAlpha(Theme.colors.label, 0.12) : DesignRules.withAlpha(Theme.colors.label, 0.05)
        border.width: 1
        border.color: DesignRules.withAlpha(Theme.colors.label, 0.12)
    }

    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            name: root.symbol
            color: root.tint
            pixelSize: root.symbolSize
        }
    }

    HoverTip {
        text: root.tip
    }
}
