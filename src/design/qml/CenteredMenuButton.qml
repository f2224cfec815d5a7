import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A push button showing the current choice centred, with an up-and-down chevron at its trailing
// edge; a click opens a menu of the options built anew each time. `options` are {value, title}.
// Choosing emits `chose`; the owner of the selection writes it (a two-way binding).
AbstractButton {
    id: root

    property string selection
    property var options: []
    property string accessibilityLabel
    // The menu rows; the aspect-ratio button supplies its own.
    property var menuRows: DesignRules.centeredMenu(options, selection)
    property string selectedTitle: DesignRules.selectedTitle(options, selection)
    // Why the title may be cut where it is (elided only then; the button's name carries it whole).
    property string elisionReason
    // The width that shows the chosen title whole at its full size, beside the chevron.
    readonly property real titleWidth: Math.ceil(titleMetrics.advanceWidth) + 4 + 18 + 2
    signal chose(string value)

    objectName: "centeredMenuButton"
    implicitWidth: 120
    implicitHeight: 24
    Accessible.name: DesignRules.menuButtonName(accessibilityLabel, selectedTitle, Localizer.language)

    background: Rectangle {
        radius: 6
        color: Theme.colors.controlBackground
        border.width: 1
        border.color: Theme.colors.separator
    }

    TextMetrics {
        id: titleMetrics
        font: title.font
        text: root.selectedTitle
    }

    contentItem: Item {
        // Centred in the space the chevron leaves; a long title ("1:1 · Square") shrinks a little
        // to fit before it would be cut.
        Text {
            id: title
            objectName: "centeredMenuButtonTitle"
            readonly property string elisionReason: root.elisionReason
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            text: root.selectedTitle
            font.family: Theme.fonts.body.family
            font.pixelSize: 14
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            color: Theme.colors.label
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
        }

        SymbolIcon {
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.up.chevron.down"
            color: Theme.colors.secondaryLabel
            pixelSize: 10
        }
    }

    Component {
        id: menuComponent

        ChoiceMenu {
            onChosen: value => root.chose(value)
            onClosed: destroy()
        }
    }

    onClicked: {
        const rows = root.menuRows;
        const opened = menuComponent.createObject(root, {"rows": rows, "title": root.accessibilityLabel});
        // The chosen row opens over the place just below the button.
        const positioned = DesignRules.positioningIndex(rows, root.selection);
        let offset = 0;
        for (let index = 0; index < positioned; ++index)
            offset += rows[index].kind === "separator" ? 9 : 24;
        opened.wantedY = root.height + 2 - offset;
        opened.open();
    }
}
