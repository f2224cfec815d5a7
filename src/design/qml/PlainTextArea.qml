import QtQuick
import QtQuick.Controls

// A multi-line plain-text editor (a prompt) that keeps to its text: Tab and Shift+Tab move on to
// the window's next and previous controls instead of typing tab characters.
TextArea {
    id: area

    function moveFocus(forward) {
        area.nextItemInFocusChain(forward).forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason);
    }

    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    background: null
    Keys.onTabPressed: event => {
        event.accepted = true;
        area.moveFocus(!(event.modifiers & Qt.ShiftModifier));
    }
    Keys.onBacktabPressed: event => {
        event.accepted = true;
        area.moveFocus(false);
    }
}
