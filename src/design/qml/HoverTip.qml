import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A tooltip over the whole frame of its parent, transparent parts included; also the parent's
// accessibility hint. Place it as the last child: `HoverTip { text: … }`.
Item {
    id: tip

    property string text
    // Kept from showing, as over a field the user is typing in.
    property bool suppressed
    // Only over a control the user sees. The pointer does not leave a control whose sheet closes
    // or whose page goes: its tooltip, shown or still waiting out its delay, goes with it rather
    // than opening over nothing.
    readonly property bool showing: hover.hovered && text.length > 0 && !suppressed && visible && Window.window !== null

    objectName: "hoverTip"
    anchors.fill: parent
    Accessible.description: text

    HoverHandler {
        id: hover
    }

    // Gives the tip a text that changes while it waits out its delay, and closes it when a Loader
    // takes this page away: the binding above no longer runs then.
    ToolTipGuard {
        item: tip
        toolTip: tip.ToolTip.toolTip
        text: tip.text
    }

    ToolTip.visible: showing
    ToolTip.text: text
    ToolTip.delay: Application.styleHints.mousePressAndHoldInterval
}
