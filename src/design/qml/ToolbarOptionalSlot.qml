import QtQuick
import Lumerant.Design

// A toolbar slot that is hidden (no space), a transparent placeholder, or its content disabled or
// active, always at the same width so that the toolbar keeps its layout.
Item {
    id: root

    // "hidden", "placeholder", "disabled" or "active"
    property string policy: "active"
    property real placeholderWidth: 40
    property real contentSpacing: 4
    default property alias content: row.data

    objectName: "toolbarOptionalSlot"
    visible: policy !== "hidden"
    implicitWidth: DesignRules.slotWidth(policy, placeholderWidth)
    implicitHeight: 30
    Accessible.ignored: policy === "placeholder"

    Row {
        id: row
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        height: 30
        spacing: root.contentSpacing
        visible: root.policy === "disabled" || root.policy === "active"
        enabled: root.policy === "active"
    }
}
