import QtQuick
import QtQuick.Templates as T
import Lumerant.Design

// The face of a bordered control (push buttons, menu pickers): darker while pressed, lighter under
// the pointer, ringed in the accent while it has the keyboard's focus.
Rectangle {
    required property T.AbstractButton button

    radius: 7
    color: button.down ? DesignRules.withAlpha(Theme.colors.label, 0.16)
                       : button.hovered && button.enabled ? DesignRules.withAlpha(Theme.colors.label, 0.1)
                                                          : DesignRules.withAlpha(Theme.colors.label, 0.06)
    border.width: button.visualFocus ? 2 : 1
    border.color: button.visualFocus ? Theme.colors.coral : DesignRules.withAlpha(Theme.colors.label, 0.2)
}
