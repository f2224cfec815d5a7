import QtQml

// One setting of the creation toolbar: its symbol, title, widths and the control that edits it.
QtObject {
    property string systemImage
    property string title
    property real regularWidth: 140
    property real condensedWidth: 112
    property Component control
}
