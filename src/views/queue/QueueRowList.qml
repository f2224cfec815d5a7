import QtQuick
import Lumerant.Design
import Lumerant.Views

// A list of the queue's rows that the keys use as one control: Tab stops at its current row, at
// the row's own area and then its buttons, and goes on past the list; ↑ ↓, Page Up, Page Down,
// Home and End move the current row, the keys with it. The list makes and recycles its rows in the
// order it scrolls, and Tab would follow that order; the current row is kept whatever the scroll,
// so Tab comes back in where the keys were left. Each row says whether it holds the stop through
// holdsTabStop() and gives the keys to its own area through its `focus`.
ListView {
    id: list

    required property QueueViewModel queue

    clip: true
    reuseItems: true
    Accessible.role: Accessible.List
    Accessible.name: Localizer.t("taskQueue", Localizer.language)
    boundsBehavior: Flickable.StopAtBounds
    // The keys below are the list's: they also make the row they step to a Tab stop while it takes
    // the focus, which the view's own arrows would not.
    keyNavigationEnabled: false

    // True while the list moves its current row. The list hands the focus to the row it steps to
    // before it marks that row current: meanwhile every row holds a stop, so the row takes the
    // focus as a Tab stop, and the focus ring goes round it.
    property bool stepping: false

    // Whether the row at `index` holds the list's Tab stop; a row keeps its stops while it holds
    // the focus (Qt Quick refuses to take it then), until the focus has moved on to the new one.
    function holdsTabStop(index, focused) {
        return focused || stepping || queue.holdsTabStop(index, currentIndex, count);
    }

    function moveTo(row) {
        stepping = true;
        currentIndex = row;
        stepping = false;
        positionViewAtIndex(row, ListView.Contain);
    }

    Keys.onPressed: event => {
        const row = queue.keyStep(currentIndex, count, event.key, event.modifiers, 1, queue.pageEntries(list));
        if (row < 0)
            return;
        // At either end the keys stay where they are.
        moveTo(row);
        event.accepted = true;
    }
}
