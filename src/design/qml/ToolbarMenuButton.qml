import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A 34 × 30 icon button of the creation toolbar that opens a menu; `menu` is a component whose
// root is a ChoiceMenu, made anew on every click.
AbstractButton {
    id: root

    property string systemImage
    property string title
    property string value
    property bool isDisabled
    property bool isHighlighted
    property Component menu

    implicitWidth: 34
    implicitHeight: 30
    enabled: !isDisabled
    Accessible.name: DesignRules.menuButtonName(title, value, Localizer.language)
    background: null

    contentItem: Item {
        ToolbarIconSurface {
            anchors.centerIn: parent
            systemImage: root.systemImage
            isHighlighted: root.isHighlighted
            foreground: root.enabled ? Theme.colors.label : Theme.colors.tertiaryLabel
        }
    }

    onClicked: {
        if (!menu)
            return;
        const opened = menu.createObject(root, {"title": root.title});
        opened.closed.connect(() => opened.destroy());
        // Below the button, where the menu places itself by default.
        opened.open();
    }

    HoverTip {
        text: root.title
    }
}
