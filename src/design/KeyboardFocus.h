#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace lumerant {

// The keyboard's focus in one window, seen and used: this item places itself around the control
// that holds the window's focus whenever the user moves by keyboard, so that what it draws (the
// ring of FocusRing.qml) shows where the keys go, and scrolls that control into view; and Return
// and Enter press a focused button as Space does; and a control that is disabled while it has the
// focus (Pause, once pressed) passes it on to the next control, where Qt would leave it with the
// scope around, from where Tab starts over. Declare one anywhere in the window; it finds the window
// itself.
class KeyboardFocus : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The control ringed now; null while no ring is shown.
    Q_PROPERTY(QQuickItem *target READ target NOTIFY targetChanged)
    // The corner radius of what is ringed, so the ring follows its shape.
    Q_PROPERTY(qreal targetRadius READ targetRadius NOTIFY targetChanged)
    // The gap wanted between the control's edge and the ring's outer edge.
    Q_PROPERTY(qreal outset READ outset WRITE setOutset NOTIFY outsetChanged)
    // The gap drawn: the outset, or less where a container that clips the control leaves less
    // room around it (down to none: the ring then lies on the control's own edge).
    Q_PROPERTY(qreal gap READ gap NOTIFY gapChanged)
    // The width of the ring's line: wider where the ring lies on the control's own edge, over its
    // outline and its anti-aliased rim, so it still stands out as much as one drawn around it.
    Q_PROPERTY(qreal lineWidth READ lineWidth NOTIFY gapChanged)

public:
    explicit KeyboardFocus(QQuickItem *parent = nullptr);
    ~KeyboardFocus() override;

    QQuickItem *target() const { return m_target; }
    qreal targetRadius() const;
    qreal outset() const { return m_outset; }
    void setOutset(qreal outset);
    qreal gap() const { return m_gap; }
    qreal lineWidth() const { return lineWidthFor(m_gap); }
    static qreal lineWidthFor(qreal gap) { return gap < 2 ? 3 : 2; }

    // Whether the focused item is shown with a ring: a place Tab stops at, and either the user
    // moves by keyboard (the last press was a key) or it takes typing, whose caret alone is easy
    // to miss.
    static bool rings(const QQuickItem *focused, bool byKeyboard);
    // What the ring goes around: the control, or the scroll view a text area fills, whose
    // visible frame is what the user sees of it.
    static QQuickItem *framed(QQuickItem *focused);
    // Scrolls the scrollable areas that hold `item` just far enough that it shows whole, with
    // `margin` around it (where they can show that much).
    static void reveal(QQuickItem *item, qreal margin);
    // Where the keys go as `page` appears, `focused` holding them now. They stay where the page
    // took them as it was made (a workflow's preview card takes them as it appears), on a control
    // outside the page (the sidebar's row that chose it) and in a pop-up; where they went with the
    // page before (to the scope that held it), they go to the page's first control in Tab order.
    // Null where they stay.
    static QQuickItem *landingIn(QQuickItem *page, const QQuickItem *focused);
    // Gives the keys to `page` as it appears (landingIn), so that none are left with the page that
    // went: the focus is drawn, a screen reader has something to read, and Tab goes on in the page.
    // The window's menus and popovers close first (WindowPopups), wherever they are, as the page
    // they belong to or opened over is gone.
    Q_INVOKABLE void land(QQuickItem *page);
    // The control the keys belong to while `focused` holds them: the control they were passed on
    // from while it was disabled for its work (Check for Updates while it checks), as long as they
    // have not moved since, else `focused`. What the user pressed is where a dialog that answers
    // it gives the keys back.
    static QQuickItem *controlBefore(QQuickItem *focused);

Q_SIGNALS:
    void targetChanged();
    void outsetChanged();
    void gapChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach(QQuickWindow *window);
    void refresh();
    void place();
    // A tooltip the pointer left open would stay over what the keys reach, and a hovered control
    // would look like a second focus: on a key, what the pointer hovers is let go, as desktops
    // hide the pointer and its tooltip while the user types, until it moves again.
    void setPointerAside();
    // A key from the user, a shortcut's included: the user moves by keyboard now.
    void keyFromUser(const QKeyEvent *key);
    // Follows the focus from control to control, passing it on when the one it left was disabled.
    void follow();
    void passOn(const QPointer<QQuickItem> &disabled, const QPointer<QQuickItem> &scope);
    // Return and Enter on a focused button press it as Space does. True when the key was taken.
    bool pressFocusedButton(QKeyEvent *event);

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_target;
    QPointer<QQuickItem> m_framed;
    QPointer<QQuickItem> m_returnPressed;
    // The last tab stop that had the focus.
    QPointer<QQuickItem> m_control;
    // The disabled control the keys were last passed on from, and the one they went to.
    QPointer<QQuickItem> m_passedFrom;
    QPointer<QQuickItem> m_passedTo;
    QList<QMetaObject::Connection> m_follow;
    QMetaObject::Connection m_showing;
    qreal m_outset = 3;
    qreal m_gap = 3;
    bool m_byKeyboard = false;
    bool m_moving = false;
};

} // namespace lumerant
