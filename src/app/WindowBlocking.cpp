#include "app/WindowBlocking.h"

#include <QEvent>
#include <QGuiApplication>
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
    // Asked once the focus change is over, which the panel's activation would otherwise run into.
    if (watched == m_window && event->type() == QEvent::FocusIn && m_blocked)
        QMetaObject::invokeMethod(this, &WindowBlocking::returnKeysToModal, Qt::QueuedConnection);
    return QQuickItem::eventFilter(watched, event);
}

void WindowBlocking::setBlocked(bool blocked)
{
    if (m_blocked == blocked)
        return;
    m_blocked = blocked;
    Q_EMIT blockedChanged();
}

void WindowBlocking::returnKeysToModal()
{
    QWindow *modal = QGuiApplication::modalWindow();
    if (!m_blocked || !modal || !m_window || !m_window->isActive())
        return;
    modal->raise();
    modal->requestActivate();
}

} // namespace lumerant
