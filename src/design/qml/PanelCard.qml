import QtQuick
import Lumerant.Design

// The padded card that pages put their sections in; takes all the width it is given and keeps
// its content at the top left.
CardSurface {
    id: card

    property real padding: 16
    default property alias panelContent: inner.data

    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding

    Item {
        id: inner
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        height: card.height - 2 * card.padding
    }
}
