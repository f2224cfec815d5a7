#pragma once

#include <QString>

class QAccessibleInterface;
class QQuickItem;

namespace lumerant::test {

// Turns assistive technology's view of Qt Quick on while it lives, as a screen reader does on the
// desktop: the controls made meanwhile join the accessibility tree with their roles. Make it before
// the window under test is loaded.
class AccessibilityOn
{
public:
    AccessibilityOn();
    ~AccessibilityOn();
    AccessibilityOn(const AccessibilityOn &) = delete;
    AccessibilityOn &operator=(const AccessibilityOn &) = delete;
};

// The node assistive technology reads for a control: the control's own or, for an item made
// clickable by a mouse area or a tap handler, that of its nearest ancestor that has one. Null when
// there is none.
QAccessibleInterface *accessibleNodeOf(QQuickItem *control);

// Why what assistive technology reads of a control shown on screen disagrees with what the user
// sees, or empty when it agrees: the control's node is in the window's accessibility tree, has a
// role a user can act on (unless the control is an area that takes the keyboard's focus itself)
// and a name, and reads as enabled (and sensitive) exactly when the control can be pressed.
QString accessibleMismatch(QQuickItem *control);
// Only the last of these: a control whose node is in the tree reads as enabled exactly when it can
// be pressed (empty when it does, or when it has no node). The every-control tour asks it of every
// control it shows and presses.
QString accessibleStateMismatch(QQuickItem *control);

} // namespace lumerant::test
