/*
 * Drives a Qt Quick test window through a list of screens, and finds, presses and puts away the
 * controls each screen shows. The helpers in the anonymous namespace decide what counts as a
 * control: something Tab reaches, a mouse area with a listener on a press signal, or an item with
 * an enabled tap handler. They also decide whether a control's centre is seen, by walking its
 * parent items and clipping ancestors. ScreenTour gathers open layers from visible pop-ups and the
 * DialogStack singleton, and limits its control search to the topmost modal layer. It presses
 * controls through the view harness and settles the window after each step. While a tour lives, it
 * sets the application-wide press-and-hold interval to zero and puts it back when it goes.
 */
#include "support/views/ScreenTour.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QGuiApplication>
#include <QMetaMethod>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>
#include <QtCore/private/qmetaobject_p.h>
#include <QtCore/private/qobject_p.h>

#include "design/DialogStack.h"
#include "support/views/KeyboardChecks.h"
#include "support/views/ViewHarness.h"

namespace lumerant::test {
namespace {

// Whether a mouse area acts on a press: one that only keeps the pointer from what lies behind it
// (a dialog's dim layer) is no control.
bool actsOnPresses(const QQuickItem *area)
{
    // Signals are matched by name alone, so their parameters do not matter.
    static const QList<QByteArray> presses{"clicked", "pressed", "released", "doubleClicked", "pressAndHold"};
    const QMetaObject *meta = area->metaObject();
    for (int index = 0; index < meta->methodCount(); ++index) {
        const QMetaMethod method = meta->method(index);
        // isSignalConnected takes a signal index, which counts only signals, not the method index
        // the loop runs over; hence the conversion.
        if (method.methodType() == QMetaMethod::Signal && presses.contains(method.name())
            && QObjectPrivate::get(const_cast<QQuickItem *>(area))->isSignalConnected(QMetaObjectPrivate::signalIndex(method)))
            return true;
    }
    return false;
}

// A plain item made clickable by a mouse area or a tap handler, such as a link, a row or a card.
bool takesTaps(const QQuickItem *item)
{
    // A mouse area counts only if it takes the left button, the one the tour clicks with, and
    // something listens to its presses; e.g. acceptedButtons of right button only returns false
    // here.
    if (item->inherits("QQuickMouseArea"))
        return (item->property("acceptedButtons").toInt() & Qt::LeftButton) && actsOnPresses(item);
    // Other items are asked only about their direct QObject children, where a tap handler declared
    // inside them lives; a disabled handler is passed over.
    for (const QObject *child : item->children()) {
        if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool())
            return true;
    }
    return false;
}

bool isControl(const QQuickItem *item)
{
    return takesKeys(item) || takesTaps(item);
}

bool isWithin(const QQuickItem *item, const QQuickItem *ancestor)
{
    // The item itself counts as within, so isWithin(x, x) is true; a null ancestor is never
    // matched, because the loop stops before step becomes null.
    for (const QQuickItem *step = item; step; step = step->parentItem()) {
        if (step == ancestor)
            return true;
    }
    return false;
}

QQuickItem *flickableOf(const QQuickItem *item)
{
    // Starts from the parent, so a flickable is never its own scroller; called on a flickable, it
    // yields the next one out, which scrollToCentre relies on.
    for (QQuickItem *step = item->parentItem(); step; step = step->parentItem()) {
        if (step->inherits("QQuickFlickable"))
            return step;
    }
    return nullptr;
}

// Seen by the user, enabled or not: visible, and its centre not cut off by a clipping ancestor or
// the window's edge. Opacity is not asked: a dialog fading in takes presses from its first frame.
// With `scrolling`, what a scrollable area can bring into view counts as seen.
bool isSeen(const QQuickItem *item, const QQuickWindow *window, bool scrolling = false)
{
    // Items under one pixel wide or high are unseen, e.g. a collapsed row 0 wide and 20 high.
    if (!item->isVisible() || item->width() < 1 || item->height() < 1)
        return false;
    // With scrolling, the walk below stops at the innermost flickable, so neither that flickable's
    // clip nor the window edge is asked.
    const QQuickItem *scroller = scrolling ? flickableOf(item) : nullptr;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // The centre in scene coordinates is checked against the window size; e.g. a centre at (810,
    // 40) in an 800×600 window is unseen.
    if (!scroller && !QRectF(QPointF(0, 0), window->size()).contains(centre))
        return false;
    for (const QQuickItem *step = item; step; step = step->parentItem()) {
        if (step == scroller)
            break;
        // Each clipping ancestor below the scroller must contain the centre in its own
        // coordinates.
        if (step->clip() && !QRectF(QPointF(0, 0), step->size()).contains(step->mapFromScene(centre)))
            return false;
    }
    return true;
}

// Scrolls the control's scrollable areas, innermost first, until its centre is in their view.
void scrollToCentre(QQuickItem *control)
{
    // Innermost first, so each outer flickable scrolls to where the inner one has already brought
    // the control.
    for (QQuickItem *flickable = flickableOf(control); flickable; flickable = flickableOf(flickable)) {
        auto *content = flickable->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const QPointF centre = control->mapToItem(content, QPointF(control->width() / 2, control->height() / 2));
        const qreal top = flickable->property("contentY").toReal();
        // A 4-pixel margin at either edge; the view scrolls only when the centre lies outside it.
        if (centre.y() < top + 4 || centre.y() > top + flickable->height() - 4) {
            // The largest contentY is contentHeight minus the view's height, not below 0; e.g.
            // content 1000 high in a view 300 high gives 700, and a centre at 900 sets contentY to
            // min(900 - 150, 700) = 700.
            const qreal most = std::max<qreal>(0, flickable->property("contentHeight").toReal() - flickable->height());
            flickable->setProperty("contentY", std::clamp<qreal>(centre.y() - flickable->height() / 2, 0, most));
        }
    }
}

QQuickItem *rootOf(const QQuickWindow *window)
{
    // The overlay is a sibling of the content item, so the search climbs to the top item first.
    QQuickItem *root = window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    return root;
}

QQuickItem *overlayOf(const QQuickWindow *window)
{
    // Only direct children of the top item are looked at.
    for (QQuickItem *child : rootOf(window)->childItems()) {
        if (child->inherits("QQuickOverlay"))
            return child;
    }
    return nullptr;
}

// An in-window dialog draws its body over what it covers (the whole window, or its sheet), not
// inside its own item: the body is where its controls are.
QQuickItem *dialogBodyOf(QQuickItem *dialog)
{
    // Only a direct child with that object name counts; without one, the dialog itself is the
    // body.
    QQuickItem *body = dialog->findChild<QQuickItem *>(QStringLiteral("inWindowDialogBody"), Qt::FindDirectChildrenOnly);
    return body ? body : dialog;
}

// The item a pop-up draws into: the child of the overlay that holds its content.
QQuickItem *popupItemOf(const QObject *popup, const QQuickItem *overlay)
{
    auto *content = popup->property("contentItem").value<QQuickItem *>();
    // Climbs from the pop-up's content until the next parent is the overlay; null when there is no
    // content or it is not under the overlay.
    for (QQuickItem *step = content; step; step = step->parentItem()) {
        if (step->parentItem() == overlay)
            return step;
    }
    return nullptr;
}

void collect(QQuickItem *item, QList<QQuickItem *> &into)
{
    into.append(item);
    QList<QQuickItem *> children = item->childItems();
    // stable_sort keeps sibling order among equal z, so the list follows drawing order: a parent
    // before its children, lower z first, and an earlier sibling before a later one.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : children)
        collect(child, into);
}

} // namespace

// m_tipDelay keeps the interval in force before the body zeroes it; the setting is
// application-wide, so it holds for every window while the tour lives.
ScreenTour::ScreenTour(ViewHarness &view)
    : m_view(view)
    , m_tipDelay(QGuiApplication::styleHints()->mousePressAndHoldInterval())
{
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(0);
}

ScreenTour::~ScreenTour()
{
    // Puts back the interval read at construction.
    QGuiApplication::styleHints()->setMousePressAndHoldInterval(m_tipDelay);
}

void ScreenTour::add(ScreenStop stop)
{
    m_stops.append(std::move(stop));
}

void ScreenTour::visit(const std::function<void(const ScreenStop &)> &atStop)
{
    // Stops run in the order they were added. Settling after show lets bindings and layouts finish
    // before atStop looks, and settling after leave gives the next stop a quiet window.
    for (const ScreenStop &stop : std::as_const(m_stops)) {
        SCOPED_TRACE(stop.name.toStdString());
        if (stop.show)
            stop.show();
        m_view.settle();
        atStop(stop);
        if (stop.leave)
            stop.leave();
        m_view.settle();
    }
}

QList<QPointer<QObject>> ScreenTour::openLayers() const
{
    QList<QPointer<QObject>> layers;
    const QQuickWindow *window = m_view.window();
    // Pop-ups are looked for among the QObject descendants of the root, of the window and of every
    // overlay child. The same pop-up can turn up more than once, hence the contains check below.
    QList<QObject *> objects = m_view.root()->findChildren<QObject *>();
    objects += window->findChildren<QObject *>();
    if (const QQuickItem *overlay = overlayOf(window)) {
        for (QQuickItem *child : overlay->childItems())
            objects += child->findChildren<QObject *>();
    }
    for (QObject *object : std::as_const(objects)) {
        if (object->inherits("QQuickPopup") && object->property("visible").toBool() && !layers.contains(object))
            layers.append(object);
    }
    // The DialogStack singleton's shown dialogs come after the pop-ups. When the type is not
    // registered, qmlTypeId gives -1 and singletonInstance gives null, so no dialogs are added.
    const int stackType = qmlTypeId("Lumerant.Design", 1, 0, "DialogStack");
    auto *dialogs = m_view.engine().singletonInstance<DialogStack *>(stackType);
    if (dialogs) {
        for (QObject *dialog : dialogs->shown()) {
            if (!layers.contains(dialog))
                layers.append(dialog);
        }
    }
    return layers;
}

QQuickItem *ScreenTour::layerItem(QObject *layer) const
{
    // No layer, no item.
    if (!layer)
        return nullptr;
    if (layer->inherits("QQuickPopup")) {
        const QQuickItem *overlay = overlayOf(m_view.window());
        // A pop-up draws into its child of the overlay.
        return overlay ? popupItemOf(layer, overlay) : nullptr;
    }
    auto *dialog = qobject_cast<QQuickItem *>(layer);
    QQuickItem *body = dialog ? dialogBodyOf(dialog) : nullptr;
    // An in-window dialog draws into the item held by its body's `item` property, which is null
    // while the body holds none.
    return body ? body->property("item").value<QQuickItem *>() : nullptr;
}

QList<QQuickItem *> ScreenTour::reachableControls() const
{
    QList<QQuickItem *> controls = shownControls();
    // The same list as shownControls without the disabled ones, in the same order.
    controls.removeIf([](const QQuickItem *control) { return !control->isEnabled(); });
    return controls;
}

QList<QQuickItem *> ScreenTour::shownControls() const
{
    const QQuickWindow *window = m_view.window();
    QQuickItem *overlay = overlayOf(window);
    // What lies under the topmost modal pop-up or in-window dialog cannot be reached.
    QQuickItem *layer = nullptr;
    const QQuickItem *layerDialog = nullptr;
    // Starts below any z, so the first modal pop-up is taken. A later one replaces it when its z
    // is not lower, so among equal z the last one listed wins.
    qreal layerZ = -1e9;
    for (const QPointer<QObject> &open : openLayers()) {
        if (!open)
            continue;
        if (open->inherits("QQuickPopup")) {
            // A non-modal pop-up, such as a menu, does not hide what lies beneath it.
            if (!open->property("modal").toBool() || !overlay)
                continue;
            QQuickItem *item = popupItemOf(open, overlay);
            if (item && item->z() >= layerZ) {
                layer = item;
                layerZ = item->z();
            }
        } else if (auto *dialog = qobject_cast<QQuickItem *>(open.data()); dialog && (!layer || isWithin(dialog, layer) || isWithin(dialog, layerDialog))) {
            layerDialog = dialog;
            layer = dialogBodyOf(dialog);
        }
    }
    QList<QQuickItem *> items;
    // Without a layer, the whole tree from the top item is searched, overlay included.
    collect(layer ? layer : rootOf(window), items);
    QList<QQuickItem *> controls;
    for (QQuickItem *item : std::as_const(items)) {
        // isSeen with scrolling, so controls a scrollable area can bring into view count too.
        if (isControl(item) && isSeen(item, window, true))
            controls.append(item);
    }
    return controls;
}

QString ScreenTour::describe(const QQuickItem *control)
{
    // Falls back to the title when the text is empty; the text is cut to 40 characters.
    QString text = control->property("text").toString();
    if (text.isEmpty())
        text = control->property("title").toString();
    return QStringLiteral("%1 (%2) \"%3\"").arg(control->objectName(), QString::fromLatin1(control->metaObject()->className()), text.left(40));
}

bool ScreenTour::bringIntoView(QQuickItem *control)
{
    // The guard tells whether settling deleted the control, as a list may do when scrolling drops
    // a row; the result is false then.
    const QPointer<QQuickItem> guard(control);
    scrollToCentre(control);
    m_view.settle();
    return guard && isSeen(control, m_view.window());
}

bool ScreenTour::press(QQuickItem *control, Press how)
{
    // The check runs even when the keyboard press is refused below.
    if (m_beforePress)
        m_beforePress(control);
    QQuickWindow *window = m_view.window();
    if (how == Press::mouse) {
        // Clicks the centre in window coordinates, rounded to whole pixels.
        const QPoint centre = control->mapToScene(QPointF(control->width() / 2, control->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    } else {
        // A control Tab does not reach cannot be pressed by keyboard; the method returns false
        // without settling.
        if (!isTabStop(control))
            return false;
        control->forceActiveFocus(Qt::TabFocusReason);
        // Whether the focus is drawn is the keyboard focus tours' to check (undrawnFocus).
        if (!control->hasActiveFocus())
            return false;
        // A text field gets an 'a' typed and taken back with Backspace, so its edit handlers run
        // and its text ends as it was; other controls get Space.
        if (isTextField(control)) {
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QStringLiteral("a"), Qt::NoModifier);
            QTest::keyClick(window, Qt::Key_Backspace);
        } else {
            QTest::keyClick(window, Qt::Key_Space);
        }
    }
    m_view.settle();
    return true;
}

void ScreenTour::putAway(const QList<QPointer<QObject>> &before)
{
    QQuickWindow *window = m_view.window();
    // At most eight rounds; each handles the newest layer still open since `before`.
    for (int round = 0; round < 8; ++round) {
        QList<QPointer<QObject>> now = openLayers();
        QObject *top = nullptr;
        for (const QPointer<QObject> &open : std::as_const(now)) {
            // The last new layer in openLayers' order is taken as the topmost.
            if (open && !before.contains(open))
                top = open;
        }
        if (!top)
            return;
        const QPointer<QObject> layer = top;
        // A pop-up is still open while it is visible; a dialog is still open while openLayers
        // still lists it.
        const auto stillOpen = [&] {
            return layer && (layer->inherits("QQuickPopup") ? layer->property("visible").toBool() : openLayers().contains(layer));
        };
        // As a user would: Escape first, Return for a dialog with one button.
        const bool oneButton = !layer->inherits("QQuickPopup") && layer->property("secondaryTitle").toString().isEmpty();
        QTest::keyClick(window, oneButton ? Qt::Key_Return : Qt::Key_Escape);
        m_view.settle();
        // Closed by the key: the next round looks for the next layer.
        if (!stillOpen())
            continue;
        // Still open after the key, it is closed directly: a pop-up by close(), a dialog by its
        // primary or secondary method. If it stays open even so, the next round tries the same
        // layer again.
        if (layer->inherits("QQuickPopup"))
            QMetaObject::invokeMethod(layer, "close");
        else
            QMetaObject::invokeMethod(layer, oneButton ? "primary" : "secondary");
        m_view.settle();
    }
}

QList<QQuickItem *> ScreenTour::openedControls(const QList<QPointer<QObject>> &before) const
{
    const QQuickItem *overlay = overlayOf(m_view.window());
    // A new pop-up whose item cannot be found adds null, which matches no control below.
    QList<const QQuickItem *> layers;
    for (const QPointer<QObject> &open : openLayers()) {
        if (!open || before.contains(open))
            continue;
        if (open->inherits("QQuickPopup"))
            layers.append(overlay ? popupItemOf(open, overlay) : nullptr);
        else
            layers.append(qobject_cast<const QQuickItem *>(open.data()));
    }
    QList<QQuickItem *> controls;
    // Controls keep reachableControls' order, and each is added once, under the first layer it
    // lies within.
    for (QQuickItem *control : reachableControls()) {
        for (const QQuickItem *layer : std::as_const(layers)) {
            if (layer && isWithin(control, layer)) {
                controls.append(control);
                break;
            }
        }
    }
    return controls;
}

bool ScreenTour::pressAt(int index, Press how, const std::function<bool(const QQuickItem *)> &skip, QString *name,
                         QPointer<QQuickItem> *pressed)
{
    const QList<QQuickItem *> controls = reachableControls();
    // An index past the end, as when a press has shrunk the screen, presses nothing.
    if (index >= controls.size())
        return false;
    QQuickItem *control = controls.at(index);
    // Returns before `name` is written, so it keeps its old value.
    if (skip && skip(control))
        return false;
    *name = describe(control);
    // The control may have become disabled while the window settled after scrolling.
    if (!bringIntoView(control) || !control->isEnabled())
        return false;
    if (pressed)
        *pressed = control;
    return press(control, how);
}

void ScreenTour::expectFocusBackAfterDialog(const QList<QPointer<QObject>> &before, const QPointer<QQuickItem> &control)
{
    // A dialog: an in-window one or a modal pop-up (a sheet); a menu is no dialog.
    bool dialogOpened = false;
    for (const QPointer<QObject> &open : openLayers()) {
        // Any in-window dialog counts, but a pop-up only when it is modal.
        const bool dialog = open && (!open->inherits("QQuickPopup") || open->property("modal").toBool());
        dialogOpened = dialogOpened || (dialog && !before.contains(open));
    }
    if (!dialogOpened)
        return;
    // Puts away every layer new since `before`, not only the dialog.
    putAway(before);
    // The update check disables its button while it runs, which passes the focus on before its
    // answer's dialog comes: the dialog gives the focus back to where it was then.
    if (!control || !control->isVisible() || !control->isEnabled() || control->objectName() == QLatin1String("checkForUpdatesButton"))
        return;
    const QQuickItem *focused = m_view.window()->activeFocusItem();
    EXPECT_EQ(focused, control.data()) << "the dialog it opened left the focus on "
                                       << (focused ? describe(focused).toStdString() : std::string("nothing"));
}

void ScreenTour::failOnWarnings(const QString &what)
{
    // takeWarnings empties the log, so each warning fails once, under the label that takes it
    // first.
    for (const QString &warning : m_view.takeWarnings())
        ADD_FAILURE() << what.toStdString() << " warned: " << warning.toStdString();
}

QStringList ScreenTour::pressEverything(const std::function<void()> &restore, const std::function<bool(const QQuickItem *)> &skip)
{
    QStringList pressed;
    // Layers already open when the method starts are left alone by every putAway below.
    const QList<QPointer<QObject>> before = openLayers();
    const auto showAgain = [&] {
        putAway(before);
        if (restore)
            restore();
        m_view.settle();
    };
    // All mouse presses come first, then all keyboard presses.
    for (const Press how : {Press::mouse, Press::keyboard}) {
        const QString way = how == Press::mouse ? QStringLiteral(" by mouse") : QStringLiteral(" by keyboard");
        // A press may rebuild the screen or leave it: each press starts from the screen shown
        // anew, and takes the next control by its place among those reachable.
        for (int index = 0; index < 400 && index < reachableControls().size(); ++index) {
            QString name;
            QPointer<QQuickItem> control;
            // pressAt gives false for a skipped, unseen or disabled control, and for one Tab does
            // not reach; such controls are not listed as pressed.
            if (!pressAt(index, how, skip, &name, &control))
                continue;
            SCOPED_TRACE(name.toStdString());
            failOnWarnings(QStringLiteral("pressing ") + name + way);
            if (how == Press::keyboard)
                expectFocusBackAfterDialog(before, control);
            // What the press opened (a menu, a dialog) has its own controls: each is pressed once,
            // the menu opened again for the next.
            const int inside = how == Press::mouse ? int(openedControls(before).size()) : 0;
            // E.g. for a menu of three rows: row 0 is pressed, the screen is restored and the menu
            // is opened again through the same index, and so on; after row 2 the menu is not
            // reopened.
            for (int row = 0; row < inside; ++row) {
                const QList<QQuickItem *> rows = openedControls(before);
                if (row >= rows.size())
                    break;
                const QString rowName = describe(rows.at(row));
                press(rows.at(row), Press::mouse);
                failOnWarnings(QStringLiteral("pressing ") + rowName + QStringLiteral(" opened by ") + name);
                showAgain();
                QString again;
                // When the control can no longer be pressed, the remaining rows are left.
                if (row + 1 < inside && !pressAt(index, how, skip, &again))
                    break;
                failOnWarnings(QStringLiteral("pressing ") + name + way);
            }
            // Puts away whatever is still open and restores the screen before the next index.
            showAgain();
            // Each control is listed once, from the mouse pass.
            if (how == Press::mouse)
                pressed.append(name);
        }
    }
    return pressed;
}

} // namespace lumerant::test
