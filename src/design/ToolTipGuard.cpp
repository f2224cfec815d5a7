/*
 * Ties a window's shared tooltip to one item. setText pushes a new text straight into the tooltip
 * while the tooltip's parent is that item, and the item's windowChanged signal closes the tooltip
 * when the item loses its window. The tooltip is reached only through its dynamic properties and a
 * close call by name.
 */
#include "design/ToolTipGuard.h"

#include <QQuickItem>

namespace lumerant {

QQuickItem *ToolTipGuard::item() const
{
    return m_item;
}

void ToolTipGuard::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    // The old item is disconnected first, so its own window change cannot close the tooltip once
    // the guard has moved on.
    if (m_item)
        disconnect(m_item, &QQuickItem::windowChanged, this, &ToolTipGuard::windowChanged);
    m_item = item;
    if (item)
        connect(item, &QQuickItem::windowChanged, this, &ToolTipGuard::windowChanged);
    Q_EMIT itemChanged();
}

void ToolTipGuard::setToolTip(QObject *toolTip)
{
    if (m_toolTip == toolTip)
        return;
    m_toolTip = toolTip;
    Q_EMIT toolTipChanged();
}

void ToolTipGuard::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    // The text is stored even while the tooltip is another item's; it is pushed only while the
    // tooltip is this item's.
    if (showsForItem())
        m_toolTip->setProperty("text", text);
    Q_EMIT textChanged();
}

bool ToolTipGuard::showsForItem() const
{
    // The tooltip is shared: it is another item's while it is shown for that one.
    return m_toolTip && m_item && m_toolTip->property("parent").value<QQuickItem *>() == m_item;
}

void ToolTipGuard::windowChanged(QQuickWindow *window)
{
    // Only losing the window (null) closes the tooltip; a move into another window leaves it as it
    // is.
    if (window || !showsForItem())
        return;
    QMetaObject::invokeMethod(m_toolTip, "close");
}

} // namespace lumerant
