#pragma once

#include <QList>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace lumerant {

// The pop-ups of one window that the user puts away with Escape (menus, popovers, tool tips), put
// away at once when something window-wide comes: a page change, a command of the window's menu or
// its shortcut, quitting, closing the window. One left open would keep the keys, or stay drawn
// beside the page, dialog or panel that came. Declare one in the window and call `putAway()`
// before each such action; it acts on the window it is in.
class WindowPopups : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    using QQuickItem::QQuickItem;

    Q_INVOKABLE void putAway() const;
    static void putAwayIn(const QQuickWindow *window);
    // Every object of the window's scene: pop-ups are no items and are found only as the children
    // of what made them, under the window or, where a view was placed into it, under its content.
    static QList<QObject *> objectsIn(const QQuickWindow *window);
};

} // namespace lumerant
