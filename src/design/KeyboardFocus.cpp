#include "design/KeyboardFocus.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include "design/WindowPopups.h"

namespace lumerant {
namespace {

bool takesTyping(const QQuickItem *item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) && !item->property("readOnly").toBool();
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

bool isPlainReturn(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void sendSpace(QQuickItem *button, QEvent::Type type)
{
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(button, &space);
}

// How far a view of `size` must move along one axis so that [start, end] of its content lies in
// it: not at all when it does, else just far enough, its start first when it cannot hold it all.
qreal shiftToShow(qreal start, qreal end, qreal size)
{
    if (start < 0 || end - start > size)
        return start;
    return end > size ? end - size : 0;
}

// Moves one axis of a scrollable area by `shift`, within the content it can show.
void scrollAxis(QQuickItem *flickable, qreal shift, bool vertical)
{
    if (qFuzzyIsNull(shift))
        return;
    const char *position = vertical ? "contentY" : "contentX";
    const qreal origin = flickable->property(vertical ? "originY" : "originX").toReal();
    const qreal least = origin - flickable->property(vertical ? "topMargin" : "leftMargin").toReal();
    const qreal extent = flickable->property(vertical ? "contentHeight" : "contentWidth").toReal()
        + flickable->property(vertical ? "bottomMargin" : "rightMargin").toReal();
    const qreal most = std::max(least, origin + extent - (vertical ? flickable->height() : flickable->width()));
    flickable->setProperty(position, std::clamp(flickable->property(position).toReal() + shift, least, most));
}

// The room around `item` inside the containers that clip it, where it lies whole inside them:
// where it is cut already, its ring is cut with it.
qreal roomInsideClips(const QQuickItem *item, qreal wanted)
{
    qreal room = wanted;
    for (const QQuickItem *step = item->parentItem(); step; step = step->parentItem()) {
        if (!step->clip())
            continue;
        const QRectF box = item->mapRectToItem(step, QRectF(0, 0, item->width(), item->height()));
        const qreal inside = std::min({box.left(), box.top(), step->width() - box.right(), step->height() - box.bottom()});
        if (inside >= 0)
            room = std::min(room, inside);
    }
    return room;
}

} // namespace

KeyboardFocus::KeyboardFocus(QQuickItem *parent)
    : QQuickItem(parent)
{
    setVisible(false);
    // Above whatever the control draws over its own background.
    setZ(1e6);
}

KeyboardFocus::~KeyboardFocus()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

qreal KeyboardFocus::targetRadius() const
{
    if (!m_framed)
        return 0;
    if (const auto *background = m_framed->property("background").value<QQuickItem *>()) {
        const QVariant radius = background->property("radius");
        if (radius.isValid())
            return radius.toReal();
    }
    // A card names its corners' radius `cornerRadius`.
    for (const char *name : {"radius", "cornerRadius"}) {
        const QVariant radius = m_framed->property(name);
        if (radius.isValid())
            return radius.toReal();
    }
    return 6;
}

void KeyboardFocus::setOutset(qreal outset)
{
    if (qFuzzyCompare(m_outset, outset))
        return;
    m_outset = outset;
    place();
    Q_EMIT outsetChanged();
}

bool KeyboardFocus::rings(const QQuickItem *focused, bool byKeyboard)
{
    if (!focused || !focused->isVisible() || !focused->activeFocusOnTab())
        return false;
    return byKeyboard || takesTyping(focused);
}

QQuickItem *KeyboardFocus::framed(QQuickItem *focused)
{
    QQuickItem *content = focused ? focused->parentItem() : nullptr;
    QQuickItem *flickable = content ? content->parentItem() : nullptr;
    if (!takesTyping(focused) || !flickable || !flickable->inherits("QQuickFlickable")
        || flickable->property("contentItem").value<QQuickItem *>() != content)
        return focused;
    QQuickItem *scrollView = flickable->parentItem();
    return scrollView && scrollView->inherits("QQuickScrollView") ? scrollView : flickable;
}

void KeyboardFocus::reveal(QQuickItem *item, qreal margin)
{
    const QRectF box = QRectF(0, 0, item->width(), item->height()).adjusted(-margin, -margin, margin, margin);
    // Innermost first: each outer area then sees where the inner one has brought the item.
    for (QQuickItem *step = item->parentItem(); step; step = step->parentItem()) {
        if (!step->inherits("QQuickFlickable"))
            continue;
        const QRectF seen = item->mapRectToItem(step, box);
        scrollAxis(step, shiftToShow(seen.top(), seen.bottom(), step->height()), true);
        scrollAxis(step, shiftToShow(seen.left(), seen.right(), step->width()), false);
    }
}

QQuickItem *KeyboardFocus::landingIn(QQuickItem *page, const QQuickItem *focused)
{
    if (!page)
        return nullptr;
    // The keys are somewhere the user sees them: on a control outside the page (the sidebar's row
    // that chose it, a dialog's button) or in a pop-up.
    if (focused && focused->isVisible() && focused->activeFocusOnTab())
        return nullptr;
    for (const QQuickItem *step = focused; step; step = step->parentItem()) {
        if (step == page || step->inherits("QQuickPopupItem"))
            return nullptr;
    }
    QQuickItem *first = page->nextItemInFocusChain(true);
    return first && page->isAncestorOf(first) ? first : nullptr;
}

void KeyboardFocus::land(QQuickItem *page)
{
    // A menu or popover left open would keep the keys, or take them with it as its page goes.
    WindowPopups::putAwayIn(m_window);
    if (QQuickItem *control = landingIn(page, m_window ? m_window->activeFocusItem() : nullptr))
        control->forceActiveFocus(Qt::OtherFocusReason);
}

void KeyboardFocus::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window && !m_window)
        attach(value.window);
    // The control the ring sat in went away: find the focus again once that is over.
    if (change == ItemParentHasChanged && !value.item && !m_moving)
        QMetaObject::invokeMethod(this, &KeyboardFocus::refresh, Qt::QueuedConnection);
}

void KeyboardFocus::attach(QQuickWindow *window)
{
    m_window = window;
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &KeyboardFocus::refresh);
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &KeyboardFocus::follow);
    // The room a clipping container leaves around the control changes as the layout settles
    // (a page's card takes the focus as it is made, before its scroll area has its width): the
    // ring is fitted again before each frame, or it stays where that container cuts it away.
    connect(window, &QQuickWindow::afterAnimating, this, &KeyboardFocus::place);
    // Watched through the application, whose filters come before any of the window's own: Qt Quick
    // Controls' overlay filters the window from the time it is made (the first pop-up), and while
    // a pop-up is open it delivers a press itself, unseen by the filters installed before it.
    QCoreApplication::instance()->installEventFilter(this);
    // Not while the window is being handed to this item and its siblings: moving into a control
    // would take it out of its parent's children as they are gone through.
    QMetaObject::invokeMethod(this, &KeyboardFocus::refresh, Qt::QueuedConnection);
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window)
        return QQuickItem::eventFilter(watched, event);
    // A shortcut's key (Ctrl+1 to a page) never reaches the window: Qt only offers it to the
    // window's focused item first, as a shortcut override. The focused item is read for that alone.
    if (watched != m_window) {
        if (event->type() == QEvent::ShortcutOverride && watched == m_window->focusObject())
            keyFromUser(static_cast<const QKeyEvent *>(event));
        return QQuickItem::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        keyFromUser(static_cast<const QKeyEvent *>(event));
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        keyFromUser(key);
        return pressFocusedButton(key);
    }
    case QEvent::KeyRelease:
        return pressFocusedButton(static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        if (m_byKeyboard) {
            m_byKeyboard = false;
            refresh();
        }
        break;
    default:
        break;
    }
    return QQuickItem::eventFilter(watched, event);
}

void KeyboardFocus::keyFromUser(const QKeyEvent *key)
{
    if (isModifierKey(key->key()))
        return;
    setPointerAside();
    if (!m_byKeyboard) {
        m_byKeyboard = true;
        refresh();
    }
}

void KeyboardFocus::setPointerAside()
{
    if (!m_window)
        return;
    // As the pointer leaving the window: what it hovered is no longer hovered until it moves again.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_window, &leave);
}

bool KeyboardFocus::pressFocusedButton(QKeyEvent *event)
{
    if (!isPlainReturn(event) || !m_window)
        return false;
    if (event->type() == QEvent::KeyPress) {
        QQuickItem *focused = m_window->activeFocusItem();
        if (!focused || !focused->inherits("QQuickAbstractButton") || !focused->isEnabled())
            return false;
        if (!event->isAutoRepeat()) {
            m_returnPressed = focused;
            sendSpace(focused, QEvent::KeyPress);
        }
        return true;
    }
    if (!m_returnPressed || event->isAutoRepeat())
        return bool(m_returnPressed);
    sendSpace(std::exchange(m_returnPressed, nullptr), QEvent::KeyRelease);
    return true;
}

void KeyboardFocus::follow()
{
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    // Qt hands the focus of a control that is disabled to the scope that holds it.
    const bool fellBack = m_control && focused && !m_control->isEnabled() && m_control->isVisible() && focused->isAncestorOf(m_control);
    if (fellBack) {
        // Once the press is over, so that what it enables (Resume, for Pause) can take the focus.
        QMetaObject::invokeMethod(this, [this, control = m_control, scope = QPointer(focused)] { passOn(control, scope); },
                                  Qt::QueuedConnection);
    }
    if (focused && focused->activeFocusOnTab())
        m_control = focused;
    if (focused != m_passedTo) {
        m_passedFrom = nullptr;
        m_passedTo = nullptr;
    }
}

void KeyboardFocus::passOn(const QPointer<QQuickItem> &disabled, const QPointer<QQuickItem> &scope)
{
    // Nothing to do when the control is back, or the focus has gone elsewhere meanwhile.
    if (!disabled || disabled->isEnabled() || !scope || !m_window || m_window->activeFocusItem() != scope)
        return;
    QQuickItem *next = disabled->nextItemInFocusChain(true);
    if (next && next != disabled && next->isEnabled()) {
        next->forceActiveFocus(Qt::TabFocusReason);
        m_passedFrom = disabled;
        m_passedTo = next;
    }
}

QQuickItem *KeyboardFocus::controlBefore(QQuickItem *focused)
{
    const QQuickWindow *window = focused ? focused->window() : nullptr;
    if (!window)
        return focused;
    for (QObject *object : WindowPopups::objectsIn(window)) {
        const auto *ring = qobject_cast<KeyboardFocus *>(object);
        if (ring && ring->m_window == window && ring->m_passedTo == focused && ring->m_passedFrom && ring->m_passedFrom->isVisible())
            return ring->m_passedFrom;
    }
    return focused;
}

void KeyboardFocus::refresh()
{
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    // A control given the focus before it shows (in a pop-up that is still opening) is ringed as
    // it comes into sight.
    disconnect(m_showing);
    if (focused && !focused->isVisible())
        m_showing = connect(focused, &QQuickItem::visibleChanged, this, &KeyboardFocus::refresh);
    QQuickItem *target = rings(focused, m_byKeyboard) ? focused : nullptr;
    QQuickItem *around = target ? framed(target) : nullptr;
    if (target == m_target && around == m_framed && (!around || parentItem() == around)) {
        place();
        return;
    }
    for (const QMetaObject::Connection &connection : std::as_const(m_follow))
        disconnect(connection);
    m_follow.clear();
    // The ring goes into what it rings. Leaving a control, it belongs to no item: the one it was
    // declared in could be on its way out with the window by then (a focus change as the window
    // closes), and would leave it a parent that is gone. Until it first rings something, it stays
    // where it was declared.
    QQuickItem *parent = around ? around : (m_framed ? nullptr : parentItem());
    m_target = target;
    m_framed = around;
    m_moving = true;
    setParentItem(parent);
    m_moving = false;
    if (around) {
        m_follow.append(connect(around, &QQuickItem::widthChanged, this, &KeyboardFocus::place));
        m_follow.append(connect(around, &QQuickItem::heightChanged, this, &KeyboardFocus::place));
    }
    // A control the keys have reached is scrolled into view, its ring whole, as the user expects.
    if (around && m_byKeyboard)
        reveal(around, m_outset);
    place();
    setVisible(around != nullptr);
    Q_EMIT targetChanged();
}

void KeyboardFocus::place()
{
    if (!m_framed)
        return;
    const qreal gap = roomInsideClips(m_framed, m_outset);
    setPosition(QPointF(-gap, -gap));
    setSize(QSizeF(m_framed->width() + 2 * gap, m_framed->height() + 2 * gap));
    if (!qFuzzyCompare(gap, m_gap)) {
        m_gap = gap;
        Q_EMIT gapChanged();
    }
}

} // namespace lumerant
