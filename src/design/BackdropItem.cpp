/*
 * Paints the backdrop on the CPU into a texture sized from the item's size, device pixel ratio and
 * corner radius. Geometry, scene, pixel-ratio and radius changes all go through resizeTexture, and
 * colour changes repaint. The painting lays the window colour, then a diagonal gradient ending in
 * that colour, then a coral glow around a disc placed from the item's width.
 */
#include "design/BackdropItem.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRadialGradient>

#include <cmath>

#include "design/LumerantPalette.h"

namespace lumerant {
namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

BackdropItem::BackdropItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // cornerRadius is a MEMBER property without a setter, so this signal is the only hook for
    // resizing the texture and repainting.
    connect(this, &BackdropItem::cornerRadiusChanged, this, [this] {
        resizeTexture();
        update();
    });
}

void BackdropItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    resizeTexture();
}

void BackdropItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        resizeTexture();
}

void BackdropItem::resizeTexture()
{
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSizeF full = size() * ratio;
    const int reduction = m_cornerRadius > 0 ? 1 : textureReduction;
    // A 1000×600 item at ratio 2 with no radius gets a 500×300 texture, and with any radius
    // 2000×1200. ceil turns 250.25 into 251 so the texture still covers the item.
    setTextureSize(QSize(int(std::ceil(full.width() / reduction)), int(std::ceil(full.height() / reduction))));
}

void BackdropItem::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    Q_EMIT darkChanged();
    update();
}

void BackdropItem::setWindowColor(const QColor &color)
{
    if (m_windowColor == color)
        return;
    m_windowColor = color;
    Q_EMIT windowColorChanged();
    update();
}

QRectF BackdropItem::discFrame(qreal width)
{
    // With width 1000 this gives x = 740 and y = −170, so the 380 disc runs 120 past the right
    // edge and 170 above the top.
    return QRectF(width - discDiameter + discOffsetTrailing, -discOffsetUp, discDiameter, discDiameter);
}

void BackdropItem::paint(QPainter *painter)
{
    const QRectF area = boundingRect();
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(area, m_cornerRadius, m_cornerRadius);
        painter->setClipPath(clip);
    }
    // The window colour goes down first so the light theme's translucent middle stop has something
    // to blend over.
    painter->fillRect(area, m_windowColor);

    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0.0, m_dark ? QColor::fromRgbF(0.105f, 0.098f, 0.090f) : LumerantPalette::cream());
    gradient.setColorAt(0.5, m_dark ? QColor::fromRgbF(0.140f, 0.125f, 0.115f) : withAlpha(LumerantPalette::sand(), 0.52));
    gradient.setColorAt(1.0, m_windowColor);
    painter->fillRect(area, gradient);

    // A radial falloff over the blur radius stands in for the blurred edge.
    const QRectF disc = discFrame(area.width());
    const QColor fill = withAlpha(LumerantPalette::coral(), m_dark ? 0.065 : 0.10);
    const qreal outer = disc.width() / 2 + discBlur;
    QRadialGradient glow(disc.center(), outer);
    glow.setColorAt(0.0, fill);
    // This stop is (190 − 8) / 198 ≈ 0.919, so the glow is solid up to 8 inside the disc's edge
    // and fades to nothing 8 beyond it.
    glow.setColorAt((disc.width() / 2 - discBlur) / outer, fill);
    glow.setColorAt(1.0, withAlpha(fill, 0));
    painter->setPen(Qt::NoPen);
    painter->setBrush(glow);
    painter->drawEllipse(disc.center(), outer, outer);
}

} // namespace lumerant
