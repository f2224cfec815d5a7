import QtQuick
import QtQuick.Controls
import Lumerant.Design
import Lumerant.Views

// The queue panel's gallery: two columns of task cards in a lazy grid.
GridView {
    id: root

    required property QueueViewModel queue
    property int columns: 2
    property real columnSpacing: 8
    property real rowSpacing: 10
    // The panel's cards open the workspace's preview; the gallery sheet's open its own.
    property bool inSheet: false

    objectName: inSheet ? "queueGallerySheetGrid" : "queueGalleryList"
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    leftMargin: 2
    rightMargin: 2
    topMargin: 4
    bottomMargin: 4
    cellWidth: Math.max((width - leftMargin - rightMargin) / columns, 10)
    cellHeight: cellWidth - columnSpacing + 56 + rowSpacing
    model: queue.groups

    // The arrows move the keys from card to card as the cards lie in the grid. The grid gives the
    // focus to the card it steps to, where each cell hands it to the card's image area, so that
    // Return opens the card; a cell that kept it itself would take neither Return nor Tab.
    delegate: Cell {}

    // Keys given back to a card of this grid by a closing preview go on to the card of the task
    // the preview showed last, which the user stepped to there. The grid hands its focus to the
    // card it makes current, as the arrows do.
    function returnKeysTo(sourcePath) {
        const row = queue.groups.rowOf(sourcePath);
        if (!activeFocus || row < 0)
            return;
        currentIndex = row;
        positionViewAtIndex(row, GridView.Contain);
    }

    component Cell: FocusScope {
        id: cell

        required property int index
        required property string sourcePath
        required property bool isPromptOnly
        required property string title
        required property string status
        required property int doneCount
        required property int expectedCount
        required property int failureCount
        required property url previewUrl
        required property bool selected
        // Read through the view, typed: Qt 6.4's linter cannot follow the file's id into a delegate.
        readonly property QueueGalleryList grid: GridView.view as QueueGalleryList

        width: grid.cellWidth
        height: grid.cellHeight
        // Where the keys came in (Tab, a click) is where the arrows go on from; once they leave, the
        // card's image area is where they come back to, whichever of its buttons they left from.
        onActiveFocusChanged: {
            if (activeFocus)
                grid.currentIndex = index;
            else
                card.keepOpenFocused();
        }
        Keys.onPressed: event => {
            if (event.modifiers & (Qt.ShiftModifier | Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
                return;
            switch (event.key) {
            case Qt.Key_Left:
                grid.moveCurrentIndexLeft();
                break;
            case Qt.Key_Right:
                grid.moveCurrentIndexRight();
                break;
            case Qt.Key_Up:
                grid.moveCurrentIndexUp();
                break;
            case Qt.Key_Down:
                grid.moveCurrentIndexDown();
                break;
            default:
                return;
            }
            // At the grid's edge the keys stay with this card, at its image area.
            if (grid.currentIndex === index)
                card.focusOpen();
            event.accepted = true;
        }

        QueueGalleryCard {
            id: card
            x: cell.grid.columnSpacing / 2
            width: cell.width - cell.grid.columnSpacing
            queue: cell.grid.queue
            inSheet: cell.grid.inSheet
            sourcePath: cell.sourcePath
            isPromptOnly: cell.isPromptOnly
            title: cell.title
            status: cell.status
            doneCount: cell.doneCount
            expectedCount: cell.expectedCount
            failureCount: cell.failureCount
            previewUrl: cell.previewUrl
            selected: cell.selected
        }
    }
}
