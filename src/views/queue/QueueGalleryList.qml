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
        moveTo(row);
    }

    // True while the grid moves its current card. The grid hands the focus to the card it steps
    // to before it marks that card current, the grid's one Tab stop: meanwhile every card is one,
    // so the card takes the focus as a Tab stop, and the focus ring goes round it.
    property bool stepping: false
    function moveTo(card) {
        stepping = true;
        currentIndex = card;
        stepping = false;
        positionViewAtIndex(card, GridView.Contain);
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
        required property string position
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
        // The arrows, Home, End and the page keys move the grid's current card.
        Keys.onPressed: event => {
            const pageRows = grid.queue.pageRows(grid.height, grid.cellHeight);
            const target = grid.queue.keyStep(grid.currentIndex, grid.count, event.key, event.modifiers, grid.columns, pageRows);
            if (target < 0)
                return;
            grid.moveTo(target);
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
            position: cell.position
            // One Tab stop for the grid: the card the arrows left the keys on. The grid makes and
            // recycles its cards in the order it scrolls, and Tab would follow that order; so Tab
            // enters the grid where its keys are and leaves it after that card's buttons. A card
            // keeps its stops while it holds the focus (Qt Quick refuses to take it then), until
            // the focus has moved on to the new one. Before the grid has a current card (its tasks
            // came after it was made), its first card is the stop.
            tabStop: cell.activeFocus || cell.grid.stepping || cell.grid.queue.holdsTabStop(cell.index, cell.grid.currentIndex, cell.grid.count)
        }
    }
}
