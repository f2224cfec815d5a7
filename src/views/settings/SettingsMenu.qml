import QtQuick
import QtQuick.Controls
import Lumerant.Design

// A menu picker of a settings row: shows the chosen entry (nothing when the stored value matches
// none) and offers the rows of the design system's choice menu. Named, like every menu button, by
// its row's title and the entry shown.
Button {
    id: root

    property var choices: []
    property int currentIndex: -1
    property string accessibilityLabel
    signal chose(string value)

    anchors.right: parent ? parent.right : undefined
    width: parent ? parent.width : 190
    text: currentIndex >= 0 && currentIndex < choices.length ? choices[currentIndex].title : ""
    font: Theme.fonts.body
    leftPadding: 10
    rightPadding: 26
    topPadding: 4
    bottomPadding: 4
    implicitHeight: Math.max(28, implicitContentHeight + topPadding + bottomPadding)
    Accessible.name: DesignRules.menuButtonName(accessibilityLabel, text, Localizer.language)

    // A long title (a provider's full name) takes a second line only where even a whole row is too
    // narrow for it (its row widens the menu, or moves it under the row's title, first).
    contentItem: Text {
        objectName: "settingsMenuTitle"
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        color: Theme.colors.label
        opacity: root.enabled ? 1 : 0.45
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }

    background: BorderedFace {
        objectName: "settingsMenuFace"
        button: root

        SymbolIcon {
            anchors.right: parent.right
            anchors.rightMargin: 8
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
        const menu = menuComponent.createObject(root, { rows: root.choices, title: root.accessibilityLabel });
        menu.wantedY = root.height;
        menu.open();
    }
}
