#include "design/CardSurfaceItem.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <array>
#include <cmath>
#include <memory>
#include <utility>

namespace lumerant {
namespace {

// The painting the slices are cut from, kept with the slices until the look, the painted size or
// the pixel ratio changes. Every slice draws it: it may go only once no slice does.
class CardNode : public QSGNode
{
public:
    ~CardNode() override
    {
        while (QSGNode *slice = firstChild()) {
            removeChildNode(slice);
            delete slice;
        }
    }

    std::unique_ptr<QSGTexture> texture;
    CardSurfaceItem::Look look;
    QSizeF paintedSize;
    qreal devicePixelRatio = 0;
};

// The item's edges and the painting's, along one axis: [0, border, length - border, length]. An
// item too small to slice shows the painting whole.
std::array<qreal, 4> cuts(qreal length, qreal border, bool sliced)
{
    if (!sliced)
        return {0, 0, length, length};
    return {0, border, length - border, length};
}

} // namespace

CardSurfaceItem::CardSurfaceItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    connect(this, &CardSurfaceItem::appearanceChanged, this, &QQuickItem::update);
}

qreal CardSurfaceItem::margin() const
{
    return m_shadowRadius + std::abs(m_shadowOffsetY);
}

CardSurfaceItem::Look CardSurfaceItem::look() const
{
    return {m_cornerRadius, m_shadowRadius, m_shadowOffsetY, m_shadowColor, m_fillColor};
}

qreal CardSurfaceItem::sliceBorder(const Look &look)
{
    // Every ring curves within the card's corner radius of the card's edge, the rings moved down
    // or up by the offset; two more pixels keep linear filtering at the seams in the uniform part.
    const qreal margin = look.shadowRadius + std::abs(look.shadowOffsetY);
    return std::ceil(margin + std::abs(look.shadowOffsetY) + look.cornerRadius) + 2;
}

void CardSurfaceItem::paint(QPainter &painter, QSizeF size, const Look &look)
{
    const qreal inset = look.shadowRadius + std::abs(look.shadowOffsetY);
    const QRectF card = QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset);
    painter.setPen(Qt::NoPen);
    // Rings of falling opacity approximate the blur of a gaussian shadow.
    if (look.shadowRadius > 0 && look.shadowColor.alpha() > 0) {
        constexpr int rings = 10;
        for (int ring = rings; ring >= 1; --ring) {
            const qreal spread = look.shadowRadius * ring / rings;
            QColor color = look.shadowColor;
            color.setAlphaF(look.shadowColor.alphaF() * 2.0f / rings * float(1.0 - qreal(ring - 1) / rings));
            painter.setBrush(color);
            const QRectF ringRect = card.translated(0, look.shadowOffsetY).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2);
            painter.drawRoundedRect(ringRect, look.cornerRadius + spread / 2, look.cornerRadius + spread / 2);
        }
    }
    // The fill covers the shadow under the card itself.
    QPainterPath shape;
    shape.addRoundedRect(card, look.cornerRadius, look.cornerRadius);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillPath(shape, look.fillColor);
}

QSGNode *CardSurfaceItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    if (width() <= 0 || height() <= 0 || !window()) {
        delete oldNode;
        return nullptr;
    }
    auto *node = oldNode ? static_cast<CardNode *>(oldNode) : new CardNode;
    const Look current = look();
    const qreal border = sliceBorder(current);
    const bool sliced = width() >= 2 * border + 1 && height() >= 2 * border + 1;
    const QSizeF painted = sliced ? QSizeF(2 * border + 1, 2 * border + 1) : size();
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // The renderer compares a slice's new texture with its neighbours' as each is set: the old
    // painting stays alive until the loop below has moved every slice to the new one.
    std::unique_ptr<QSGTexture> previous;
    if (!node->texture || node->look != current || node->paintedSize != painted || node->devicePixelRatio != ratio) {
        QImage image((painted * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, painted, current);
        painter.end();
        previous = std::exchange(node->texture, std::unique_ptr<QSGTexture>(window()->createTextureFromImage(image)));
        node->look = current;
        node->paintedSize = painted;
        node->devicePixelRatio = ratio;
    }

    const auto xs = cuts(width(), border, sliced);
    const auto ys = cuts(height(), border, sliced);
    const auto sourceXs = cuts(painted.width(), border, sliced);
    const auto sourceYs = cuts(painted.height(), border, sliced);
    QSGNode *slice = node->firstChild();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (!slice) {
                QSGImageNode *image = window()->createImageNode();
                image->setFiltering(QSGTexture::Linear);
                node->appendChildNode(image);
                slice = image;
            }
            auto *image = static_cast<QSGImageNode *>(slice);
            image->setTexture(node->texture.get());
            image->setRect(QRectF(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1])));
            image->setSourceRect(QRectF(QPointF(sourceXs[column], sourceYs[row]) * ratio,
                                        QPointF(sourceXs[column + 1], sourceYs[row + 1]) * ratio));
            slice = slice->nextSibling();
        }
    }
    return node;
}

void CardSurfaceItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void CardSurfaceItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        update();
}

} // namespace lumerant
