#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

// Why what a screen reader reads of a control shown on screen leaves out or mistakes what the user
// sees, or empty when it does not: no hidden part of it is read (a failure symbol behind a loaded
// picture), its name is more than a bare number (a day of a calendar), a list entry reads every
// text it shows in its name or description, and a control drawn as the selected one reads as
// selected or checked.
QString accessibleContentMismatch(QQuickItem *control);

// The names that more than one of the controls reads, where a screen reader could not tell them
// apart ("Remove" on every row); one entry each, empty when every name is read once.
QStringList sharedAccessibleNames(const QList<QQuickItem *> &controls);

// What a screen reader reads of `layer` (a sheet's item, say), in the order it reads it: the name
// and then the description of each node under the layer's own node, depth first, the empty ones
// left out.
QStringList readingOrder(QQuickItem *layer);

// Why a dialog or sheet drawn into `layer` (a pop-up's item, an in-window dialog's body) is not
// read as one: its node is a dialog, named. Empty when it is.
QString dialogMismatch(QQuickItem *layer);
// Why the keyboard's focus is not on a named control of the dialog drawn into `layer`, where a
// screen reader starts reading it. Empty when it is.
QString dialogFocusMismatch(QQuickItem *layer);

} // namespace lumerant::test
