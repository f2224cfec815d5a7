import QtQuick
import QtQuick.Controls
import Lumerant
import Lumerant.Design

// A menu picker of a settings row: shows the chosen entry (nothing when the stored value matches
// none) and offers the rows of the design system's choice menu.
Button {
    id: root

    property var choices: []
    property int currentIndex: -1
    signal chose(string value)

    anchors.right: parent ? parent.right : undefined
    width: 190
    text: currentIndex >= 0 && currentIndex < choices.length ? choices[currentIndex].title : ""
    font: Theme.fonts.body

    Component {
        id: menuComponent

        ChoiceMenu {
            onChosen: value => root.chose(value)
            onClosed: destroy()
        }
    }

    onClicked: {
        const menu = menuComponent.createObject(root, { rows: root.choices });
        menu.y = root.height;
        menu.open();
    }
}
