import QtQuick
import QtQuick.Controls

// Makes the item it fills a control of its own, for cards, areas and links that have no button:
// a click, or Space or Return once Tab has brought the focus here, runs `clicked`. Declare it
// before the item's other controls, so they stay on top of it, and name it for assistive
// technology with `Accessible.name`.
AbstractButton {
    anchors.fill: parent
    // Tab stops here; a click leaves the focus where it was.
    focusPolicy: Qt.TabFocus
    background: null
    contentItem: null
    Accessible.role: Accessible.Button
}
