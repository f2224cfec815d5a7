#include "app/WindowBlocking.h"

#include <QEvent>
#include <QQuickWindow>

namespace lumerant {

WindowBlocking::WindowBlocking(QQuickItem *parent) : QQuickItem(parent)
{
    connect(this, &QQuickItem::windowChanged, this, &WindowBlocking::watch);
}

void WindowBlocking::watch(QQuickWindow *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    setBlocked(false);
}

// Qt tells a window when a modal window starts or stops holding it.
bool WindowBlocking::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked))
        setBlocked(event->type() == QEvent::WindowBlocked);
    return QQuickItem::eventFilter(watched, event);
}

void WindowBlocking::setBlocked(bool blocked)
{
    if (m_blocked == blocked)
        return;
    m_blocked = blocked;
    Q_EMIT blockedChanged();
}

} // namespace lumerant
