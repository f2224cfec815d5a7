import QtQuick
import Lumerant.Design

// The ring around the control that has the keyboard's focus, while the user moves by keyboard;
// Return presses a focused button. One per window, declared anywhere in it: it moves into the
// focused control by itself.
KeyboardFocus {
    id: ring

    objectName: "focusRing"

    Rectangle {
        anchors.fill: parent
        radius: ring.targetRadius > 0 ? ring.targetRadius + ring.gap : 0
        color: "transparent"
        border.width: ring.lineWidth
        border.color: Theme.colors.focusRing
        antialiasing: true
    }
}
