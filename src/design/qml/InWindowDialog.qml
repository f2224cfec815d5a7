import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A modal question drawn inside the window over the page that asks. Place it as the last child
// of the page, filling it. It never dismisses itself: the caller's handlers of `primary` and
// `secondary` set `presented` to false. Return runs the primary action and Escape the secondary
// one, or the only one where there is no secondary button, on the topmost dialog only; Tab moves between its
// buttons. While it is shown it dims the whole window, which takes no pointer, hover or key
// input: the page that asked, the sidebar and the menu bar included (in a sheet, the sheet).
// A dialog the user did not ask for (`unasked`) lets pointer and keys through to the page for its
// first moment, so that a click or key already on its way there is not lost on the dialog.
Item {
    id: root

    property bool presented
    property string title
    property string message
    property string icon: "exclamationmark.triangle.fill"
    // "regular", "compact" or "wideCompact"
    property string dialogStyle: "regular"
    property string primaryTitle
    property string primaryIcon
    property bool primaryIsDestructive
    // Empty: no secondary button.
    property string secondaryTitle
    // The corner radius of the surface the dialog covers, so that the dim layer keeps a rounded
    // sheet's corners instead of showing square ones past them.
    property real coverRadius: 0
    // Comes of itself, not of the user's own action.
    property bool unasked
    signal primary
    signal secondary

    readonly property var metrics: DesignRules.dialogMetrics(dialogStyle)
    readonly property color accent: primaryIsDestructive ? Theme.colors.red : Theme.colors.coral
    readonly property bool topmost: DialogStack.top === root
    // Blocks the page and takes its own pointer and key input: once presented, past an unasked
    // dialog's first moment.
    readonly property bool takesInput: grace.takesInput
    // What the dim layer covers, found when the dialog shows in a window.
    readonly property Item cover: visible && Window.window !== null ? DialogStack.cover(root) : null

    objectName: "inWindowDialog"
    anchors.fill: parent
    z: 1000
    // Blocks the page from the moment it is presented; fades out after it is dismissed.
    visible: presented || opacity > 0
    opacity: presented ? 1 : 0
    enabled: presented

    InputGrace {
        id: grace
        presented: root.presented
        unasked: root.unasked
    }

    Behavior on opacity {
        NumberAnimation {
            duration: 160
            easing.type: Easing.InOutQuad
        }
    }

    onPresentedChanged: presented ? DialogStack.present(root) : DialogStack.dismiss(root)
    Component.onCompleted: if (presented) DialogStack.present(root)
    // Made presented before it is placed in a window (a list's delegate): the stack learns the
    // window, and where the focus was, once it is there.
    onCoverChanged: if (presented && cover !== null) DialogStack.present(root)
    Component.onDestruction: DialogStack.dismiss(root)

    // The dim layer and the card are made when the dialog shows and dropped once it has faded
    // out: a window holds several dialogs, rarely shown, and its first frame need not wait for them.
    Loader {
        objectName: "inWindowDialogBody"
        parent: root.cover ?? root
        anchors.fill: parent
        // Under the window's pop-ups (menus, tool tips, sheets); the topmost dialog over the others.
        z: root.topmost ? 1001 : 1000
        visible: root.visible
        opacity: root.opacity
        enabled: root.takesInput
        active: root.cover !== null
        Component.onCompleted: setSource("InWindowDialogBody.qml", { dialog: root })
    }
}
