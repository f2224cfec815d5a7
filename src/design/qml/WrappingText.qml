import QtQuick

// A text as wide as it reads on one line, wrapping once that would pass `maximumWidth`. The width
// comes from the text measured apart: a wrapping text whose width follows its own implicit width
// lays itself out again as that width changes, which Qt reports as a binding loop (Chinese, which
// breaks anywhere, met it as the window was resized).
Text {
    id: root

    property real maximumWidth
    // The width of the longest line unwrapped.
    readonly property alias naturalWidth: natural.implicitWidth

    width: Math.max(Math.min(naturalWidth, maximumWidth), 0)
    wrapMode: Text.Wrap

    Text {
        id: natural
        visible: false
        text: root.text
        textFormat: root.textFormat
        font: root.font
    }
}
