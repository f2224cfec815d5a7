import QtQuick
import QtQuick.Controls
import Lumerant.Design

// The queue's presentation menu: its icon names the current presentation; the items switch
// between the gallery and the list.
QueueIconButton {
    id: root

    required property var model

    function t(key) {
        return Localizer.t(key, Localizer.language)
    }

    objectName: "queueViewMenu"
    bordered: true
    symbol: root.model.header.presentationSymbol
    tip: t(root.model.header.presentationTipKey)
    onClicked: menu.open()

    PopupMenu {
        id: menu
        objectName: "queueViewMenuPopup"
        y: root.height + 2

        PopupMenuItem {
            objectName: "queueGalleryViewItem"
            text: root.t("queueGalleryView")
            onTriggered: root.model.choosePresentation(true)
        }
        PopupMenuItem {
            objectName: "queueListViewItem"
            text: root.t("queueListView")
            onTriggered: root.model.choosePresentation(false)
        }
    }
}
