#include "support/views/KeyboardChecks.h"

#include <algorithm>

#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "support/views/ReadableText.h"
#include "support/views/ScreenTour.h"
#include "support/views/ViewHarness.h"

namespace lumerant::test {
namespace {

// How far around a control its focus indicator is looked for.
constexpr int around = 8;

QRect sceneBox(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

void pressTab(ViewHarness &view, bool forward)
{
    if (forward)
        QTest::keyClick(view.window(), Qt::Key_Tab);
    else
        QTest::keyClick(view.window(), Qt::Key_Backtab, Qt::ShiftModifier);
    view.settle();
}

QString nameOf(const QQuickItem *item)
{
    return item ? ScreenTour::describe(item) : QStringLiteral("nothing");
}

// Whether `item` or a control shown inside it is a Tab stop.
bool holdsTabStop(const QQuickItem *item)
{
    if (!item->isVisible())
        return false;
    if (takesKeys(item) && item->activeFocusOnTab())
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::ranges::any_of(children, holdsTabStop);
}

// The card or row of a grid or list that holds `control`, with its view; none outside one.
struct ViewMember
{
    const QQuickItem *view = nullptr;
    const QQuickItem *member = nullptr;
};

ViewMember viewMemberOf(const QQuickItem *control)
{
    for (const QQuickItem *item = control; item->parentItem(); item = item->parentItem()) {
        const QQuickItem *view = item->parentItem()->parentItem();
        if (view && view->inherits("QQuickItemView"))
            return {view, item};
    }
    return {};
}

// Whether `member` is the card or row of `view` where the keys are: its current one, else its first.
bool holdsTheKeys(const QQuickItem *view, const QQuickItem *member)
{
    if (const auto *current = view->property("currentItem").value<QQuickItem *>())
        return member == current;
    return member->property("index").toInt() == 0;
}

// Whether `control` is one of a group the arrow keys move through: Tab stops at one member only,
// the one the arrows are on, and the others are reached by the arrows or a click. The group is
// either sibling controls (the days of a month) or the cards of a grid or rows of a list, where
// Tab stops at the controls of the current one (the first before there is one).
bool reachedByArrows(const QQuickItem *control)
{
    const QVariant policy = control->property("focusPolicy");
    if (!policy.isValid() || (policy.toInt() & Qt::TabFocus) != 0 || !control->parentItem())
        return false;
    const QList<QQuickItem *> siblings = control->parentItem()->childItems();
    const bool amongSiblings = std::ranges::any_of(siblings, [control](const QQuickItem *sibling) {
        return sibling != control && takesKeys(sibling) && sibling->activeFocusOnTab();
    });
    const ViewMember held = viewMemberOf(control);
    if (amongSiblings || !held.view)
        return amongSiblings;
    const QList<QQuickItem *> members = held.member->parentItem()->childItems();
    return std::ranges::any_of(members, [held](const QQuickItem *member) {
        return member != held.member && holdsTheKeys(held.view, member) && holdsTabStop(member);
    });
}

// The stops Tab (or Shift+Tab) visits from `first` until it comes back, `first` included; empty
// when it does not come back within `limit` presses.
QList<QQuickItem *> cycle(ViewHarness &view, QQuickItem *first, bool forward, int limit)
{
    first->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    view.settle();
    QList<QQuickItem *> stops{first};
    for (int press = 0; press < limit; ++press) {
        pressTab(view, forward);
        QQuickItem *focused = view.window()->activeFocusItem();
        if (focused == first)
            return stops;
        stops.append(focused);
    }
    return {};
}

// The children of the closest common ancestor of `a` and `b` that hold each, and that ancestor.
struct Branches
{
    const QQuickItem *ancestor = nullptr;
    const QQuickItem *a = nullptr;
    const QQuickItem *b = nullptr;
};

Branches branches(const QQuickItem *a, const QQuickItem *b)
{
    QList<const QQuickItem *> pathA;
    for (const QQuickItem *step = a; step; step = step->parentItem())
        pathA.prepend(step);
    QList<const QQuickItem *> pathB;
    for (const QQuickItem *step = b; step; step = step->parentItem())
        pathB.prepend(step);
    qsizetype shared = 0;
    while (shared < pathA.size() && shared < pathB.size() && pathA.at(shared) == pathB.at(shared))
        ++shared;
    if (shared == 0 || shared >= pathA.size() || shared >= pathB.size())
        return {};
    return {pathA.at(shared - 1), pathA.at(shared), pathB.at(shared)};
}

// Whether `later` is drawn before `earlier` in the row or column that places both.
bool readsBackwards(const Branches &pair)
{
    const bool row = pair.ancestor->inherits("QQuickRow") || pair.ancestor->inherits("QQuickRowLayout");
    const bool column = pair.ancestor->inherits("QQuickColumn") || pair.ancestor->inherits("QQuickColumnLayout");
    if (row)
        return pair.b->x() + 1 < pair.a->x();
    if (column)
        return pair.b->y() + 1 < pair.a->y();
    return false;
}

} // namespace

bool isTextField(const QQuickItem *item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) && !item->property("readOnly").toBool();
}

bool takesKeys(const QQuickItem *item)
{
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox") || isTextField(item);
}

bool isTabStop(const QQuickItem *item)
{
    const QVariant policy = item->property("focusPolicy");
    const bool tabbable = policy.isValid() ? (policy.toInt() & Qt::TabFocus) != 0 : item->activeFocusOnTab();
    return takesKeys(item) && tabbable;
}

QString keyboardFocusProblem(ViewHarness &view, QQuickItem *control)
{
    QQuickWindow *window = view.window();
    // A control still fading in (the buttons of a dialog that has just come) is looked at as the
    // user sees it a moment later, at full opacity: its ring fades in with it.
    if (!QTest::qWaitFor([control] { return effectiveOpacity(control) >= 1.0; }, 2000))
        return QStringLiteral("is drawn at %1 opacity").arg(effectiveOpacity(control));
    control->forceActiveFocus(Qt::TabFocusReason);
    view.settle();
    if (!control->hasActiveFocus())
        return QStringLiteral("cannot take the keyboard's focus");
    pressTab(view, false);
    QQuickItem *previous = window->activeFocusItem();
    if (previous == control || !previous)
        control->forceActiveFocus(Qt::TabFocusReason);
    else
        pressTab(view, true);
    if (window->activeFocusItem() != control)
        return QStringLiteral("Shift+Tab to %1 and Tab lead to %2").arg(nameOf(previous), nameOf(window->activeFocusItem()));
    // A grab settles the window first: the frames compared are those the user sees.
    const QImage focused = view.grab();
    // Compared with the control as it is drawn without the focus: the focus goes to its scope,
    // which draws no ring of its own, so neighbouring stops do not blur the count.
    control->setFocus(false);
    if (control->hasActiveFocus())
        return QStringLiteral("keeps the keyboard's focus when its scope takes it");
    const QImage unfocused = view.grab();
    control->forceActiveFocus(Qt::TabFocusReason);

    const QRect box = sceneBox(control);
    const QRect area = box.adjusted(-around, -around, around, around) & focused.rect();
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (contrastRatio(unfocused.pixelColor(x, y), focused.pixelColor(x, y)) >= 3.0)
                ++changed;
        }
    }
    const int perimeter = 2 * (box.width() + box.height());
    if (changed < perimeter) {
        return QStringLiteral("focus drawn over %1 pixels at 3:1, fewer than its perimeter of %2").arg(changed).arg(perimeter);
    }
    return {};
}

QStringList undrawnFocus(ViewHarness &view, ScreenTour &tour)
{
    // Scrolling may make and drop a list's rows: the stops are those of the screen as it was shown.
    QList<QPointer<QQuickItem>> stops;
    for (QQuickItem *control : tour.reachableControls()) {
        if (isTabStop(control))
            stops.append(control);
    }
    QStringList problems;
    for (const QPointer<QQuickItem> &control : std::as_const(stops)) {
        if (!control || !control->isEnabled())
            continue;
        const bool seen = tour.bringIntoView(control);
        if (!control)
            continue;
        const QString problem = seen ? keyboardFocusProblem(view, control) : QStringLiteral("cannot be scrolled into view");
        if (!problem.isEmpty())
            problems.append(nameOf(control) + QStringLiteral(": ") + problem);
    }
    return problems;
}

QStringList tabOrderProblems(ViewHarness &view, const QList<QQuickItem *> &controls)
{
    QStringList problems;
    QList<QQuickItem *> stops;
    for (QQuickItem *control : controls) {
        // The menu bar is reached by Alt and its menus' mnemonics, as on every desktop, not by Tab.
        if (!takesKeys(control) || control->inherits("QQuickMenuBarItem") || reachedByArrows(control))
            continue;
        if (control->activeFocusOnTab())
            stops.append(control);
        else
            problems.append(QStringLiteral("Tab never stops at %1").arg(nameOf(control)));
    }
    if (stops.isEmpty())
        return problems;
    const int limit = int(stops.size()) * 3 + 20;
    const QList<QQuickItem *> forward = cycle(view, stops.first(), true, limit);
    if (forward.isEmpty())
        return problems << QStringLiteral("Tab from %1 does not come back to it").arg(nameOf(stops.first()));
    for (QQuickItem *stop : std::as_const(stops)) {
        if (!forward.contains(stop))
            problems.append(QStringLiteral("Tab never reaches %1").arg(nameOf(stop)));
    }
    QList<QQuickItem *> expectedBack{forward.first()};
    for (qsizetype index = forward.size() - 1; index > 0; --index)
        expectedBack.append(forward.at(index));
    const QList<QQuickItem *> backward = cycle(view, stops.first(), false, limit);
    if (backward != expectedBack)
        problems.append(QStringLiteral("Shift+Tab does not retrace Tab's %1 stops").arg(forward.size()));
    for (qsizetype index = 1; index < forward.size(); ++index) {
        const Branches pair = branches(forward.at(index - 1), forward.at(index));
        if (pair.ancestor && readsBackwards(pair))
            problems.append(QStringLiteral("Tab goes from %1 back to %2").arg(nameOf(forward.at(index - 1)), nameOf(forward.at(index))));
    }
    return problems;
}

} // namespace lumerant::test
