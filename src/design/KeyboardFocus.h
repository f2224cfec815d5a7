#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace lumerant {

// The keyboard's focus in one window, seen and used: this item places itself around the control
// that holds the window's focus whenever the user moves by keyboard, so that what it draws (the
// ring of FocusRing.qml) shows where the keys go; and Return and Enter press a focused button as
// Space does; and a control that is disabled while it has the focus (Pause, once pressed) passes
// it on to the next control, where Qt would leave it with the scope around, from where Tab starts
// over. Declare one anywhere in the window; it finds the window itself.
class KeyboardFocus : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The control ringed now; null while no ring is shown.
    Q_PROPERTY(QQuickItem *target READ target NOTIFY targetChanged)
    // The corner radius of what is ringed, so the ring follows its shape.
    Q_PROPERTY(qreal targetRadius READ targetRadius NOTIFY targetChanged)
    // The gap between the control's edge and the ring's outer edge.
    Q_PROPERTY(qreal outset READ outset WRITE setOutset NOTIFY outsetChanged)

public:
    explicit KeyboardFocus(QQuickItem *parent = nullptr);
    ~KeyboardFocus() override;

    QQuickItem *target() const { return m_target; }
    qreal targetRadius() const;
    qreal outset() const { return m_outset; }
    void setOutset(qreal outset);

    // Whether the focused item is shown with a ring: a place Tab stops at, and either the user
    // moves by keyboard (the last press was a key) or it takes typing, whose caret alone is easy
    // to miss.
    static bool rings(const QQuickItem *focused, bool byKeyboard);
    // What the ring goes around: the control, or the scroll view a text area fills, whose
    // visible frame is what the user sees of it.
    static QQuickItem *framed(QQuickItem *focused);

Q_SIGNALS:
    void targetChanged();
    void outsetChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach(QQuickWindow *window);
    void refresh();
    void place();
    // Follows the focus from control to control, passing it on when the one it left was disabled.
    void follow();
    void passOn(const QPointer<QQuickItem> &disabled, const QPointer<QQuickItem> &scope);
    // Return and Enter on a focused button press it as Space does. True when the key was taken.
    bool pressFocusedButton(QKeyEvent *event);

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_home;
    QPointer<QQuickItem> m_target;
    QPointer<QQuickItem> m_framed;
    QPointer<QQuickItem> m_returnPressed;
    // The last tab stop that had the focus.
    QPointer<QQuickItem> m_control;
    QList<QMetaObject::Connection> m_follow;
    qreal m_outset = 3;
    bool m_byKeyboard = false;
    bool m_moving = false;
};

} // namespace lumerant
