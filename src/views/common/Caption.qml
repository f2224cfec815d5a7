import QtQuick
import QtQuick.Layouts
import Lumerant.Design

// A help text under settings rows: wraps to its natural height, never cut.
Text {
    Layout.fillWidth: true
    wrapMode: Text.Wrap
    font: Theme.fonts.caption
    color: Theme.colors.secondaryLabel
}
