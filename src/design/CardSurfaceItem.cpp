#include "design/CardSurfaceItem.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace lumerant {

CardSurfaceItem::CardSurfaceItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &CardSurfaceItem::appearanceChanged, this, [this] { update(); });
}

qreal CardSurfaceItem::margin() const
{
    return m_shadowRadius + std::abs(m_shadowOffsetY);
}

void CardSurfaceItem::paint(QPainter *painter)
{
    const qreal inset = margin();
    const QRectF card = QRectF(0, 0, width(), height()).adjusted(inset, inset, -inset, -inset);
    painter->setPen(Qt::NoPen);
    // Rings of falling opacity approximate the blur of a gaussian shadow.
    if (m_shadowRadius > 0 && m_shadowColor.alpha() > 0) {
        constexpr int rings = 10;
        for (int ring = rings; ring >= 1; --ring) {
            const qreal spread = m_shadowRadius * ring / rings;
            QColor color = m_shadowColor;
            color.setAlphaF(m_shadowColor.alphaF() * 2.0f / rings * float(1.0 - qreal(ring - 1) / rings));
            painter->setBrush(color);
            const QRectF ringRect = card.translated(0, m_shadowOffsetY).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2);
            painter->drawRoundedRect(ringRect, m_cornerRadius + spread / 2, m_cornerRadius + spread / 2);
        }
    }
    // The fill covers the shadow under the card itself.
    QPainterPath shape;
    shape.addRoundedRect(card, m_cornerRadius, m_cornerRadius);
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->fillPath(shape, m_fillColor);
}

} // namespace lumerant
