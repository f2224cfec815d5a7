import QtQuick
import QtQuick.Controls

// A tooltip over the whole frame of its parent, transparent parts included; also the parent's
// accessibility hint. Place it as the last child: `HoverTip { text: … }`.
Item {
    id: tip

    property string text

    objectName: "hoverTip"
    anchors.fill: parent
    Accessible.description: text

    HoverHandler {
        id: hover
    }

    ToolTip.visible: hover.hovered && text.length > 0
    ToolTip.text: text
    ToolTip.delay: Qt.styleHints.mousePressAndHoldInterval
}
