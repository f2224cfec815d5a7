import QtQuick
import QtQuick.Controls
import Lumerant.Design
import Lumerant.Views

// The queue's presentation menu: its icon shows the current presentation; the menu, named as its
// button is, switches between the gallery and the list with the current one checked.
QueueIconButton {
    id: root

    required property QueueViewModel model
    readonly property string label: t(root.model.header.presentationLabelKey)

    function t(key) {
        return Localizer.t(key, Localizer.language)
    }

    objectName: "queueViewMenu"
    bordered: true
    symbol: root.model.header.presentationSymbol
    tip: label
    Accessible.name: DesignRules.menuButtonName(label, t(root.model.header.presentationTipKey), Localizer.language)
    onClicked: {
        const rows = root.model.header.presentationChoices.map(choice => ({
            kind: "option",
            title: root.t(choice.titleKey),
            value: choice.value,
            checked: choice.checked
        }));
        const menu = menuComponent.createObject(root, { rows: rows, title: root.label });
        menu.open();
    }

    Component {
        id: menuComponent

        ChoiceMenu {
            objectName: "queueViewChoices"
            onChosen: value => root.model.choosePresentationValue(value)
            onClosed: destroy()
        }
    }
}
