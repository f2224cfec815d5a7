/*
 * Closes a shared tooltip when its item loses its window, by listening to the item's windowChanged
 * signal. setItem moves that connection from the old item to the new one. The tooltip is reached
 * by its "parent" property and a "close" call by name.
 */
#include "design/ToolTipWindowGuard.h"

#include <QQuickItem>

namespace lumerant {

QQuickItem *ToolTipWindowGuard::item() const
{
    return m_item;
}

void ToolTipWindowGuard::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    if (m_item)
        disconnect(m_item, &QQuickItem::windowChanged, this, &ToolTipWindowGuard::windowChanged);
    m_item = item;
    if (item)
        connect(item, &QQuickItem::windowChanged, this, &ToolTipWindowGuard::windowChanged);
    Q_EMIT itemChanged();
}

void ToolTipWindowGuard::setToolTip(QObject *toolTip)
{
    if (m_toolTip == toolTip)
        return;
    m_toolTip = toolTip;
    Q_EMIT toolTipChanged();
}

void ToolTipWindowGuard::windowChanged(QQuickWindow *window)
{
    // The tooltip is shared: leave it alone while it is shown for another item.
    if (window || !m_toolTip || !m_item || m_toolTip->property("parent").value<QQuickItem *>() != m_item)
        return;
    // Called by name, so the tooltip only needs a "close" method that the meta-object system can
    // call; no C++ type for it is required.
    QMetaObject::invokeMethod(m_toolTip, "close");
}

} // namespace lumerant
