import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A pop-up beside the control that opened it, its parent: at `wantedX`, `wantedY` (in the
// control's coordinates) where it shows whole there, else above the control or moved just far
// enough (DesignRules.popupPosition), so that all of it is inside the window at every window size,
// whichever way it was opened: a click, or a key on a control the page has just scrolled to its
// bottom edge. Placed as it opens and again whenever its size or the window's changes while it is
// open; a control that moves under it afterwards pushes it no further than the window's margin.
Popup {
    id: popover

    property real wantedX: 0
    property real wantedY: parent ? parent.height + 2 : 0

    function place() {
        const opener = popover.parent;
        const overlay = popover.Overlay.overlay;
        if (!opener || !overlay)
            return;
        const box = opener.mapToItem(overlay, 0, 0, opener.width, opener.height);
        const at = DesignRules.popupPosition(box, Qt.point(box.x + wantedX, box.y + wantedY), Qt.size(width, height),
                                             Qt.size(overlay.width, overlay.height), margins);
        x = at.x - box.x;
        y = at.y - box.y;
    }

    margins: 6
    onAboutToShow: place()
    // Rows made as it opens (a popover's, the first time) have their size only now.
    onOpened: place()
    onWidthChanged: if (visible) place()
    onHeightChanged: if (visible) place()

    Connections {
        target: popover.visible ? popover.Overlay.overlay : null

        function onWidthChanged() {
            popover.place();
        }

        function onHeightChanged() {
            popover.place();
        }
    }
}
