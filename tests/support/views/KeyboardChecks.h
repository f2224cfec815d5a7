#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QQuickItem;

namespace lumerant::test {

class ScreenTour;
class ViewHarness;

// Whether `item` is a text field one can type into.
bool isTextField(const QQuickItem *item);
// Whether `item` takes keys as a control: buttons, switches, check boxes, menu items, combo boxes,
// text fields.
bool takesKeys(const QQuickItem *item);
// Whether Tab stops at `item`: a control that takes keys and whose focus policy lets Tab in.
bool isTabStop(const QQuickItem *item);

// Keyboard use of a screen as a desktop user meets it, for the screen tour and view tests.

// Whether keyboard focus on `control` is drawn: Shift+Tab from the control and Tab back bring the
// focus to it as a user would, and the frame then differs around the control (a ring, an
// outline, a fill) over at least its perimeter in pixels that read at 3:1 or more against what
// was drawn there before. Where Shift+Tab stays on the control, the frame before is the one with
// the focus on the control's parent. Empty when it is drawn, else what is wrong. Leaves the focus
// on the control.
QString keyboardFocusProblem(ViewHarness &view, QQuickItem *control);

// keyboardFocusProblem for every control of the screen `tour` shows that Tab stops at, each
// brought into view first, as Tab would scroll to it. Empty when the focus is drawn on all of
// them, else each control's problem.
QStringList undrawnFocus(ViewHarness &view, ScreenTour &tour);

// Whether Tab and Shift+Tab go through `controls` (the screen's buttons and fields, the menu bar's
// entries aside, and of a group the arrows move through, such as a month's days or a grid's cards,
// only the member Tab stops at, which for cards or rows is the current one): starting at the
// first, Tab visits every one of them before it comes back, Shift+Tab visits the same stops in the
// reverse order, and where two stops follow each other in one row or column (a Row, Column or
// layout) the later one lies further right or further down. Empty when they do, else each problem.
QStringList tabOrderProblems(ViewHarness &view, const QList<QQuickItem *> &controls);

} // namespace lumerant::test
