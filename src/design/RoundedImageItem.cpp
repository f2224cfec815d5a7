/*
 * Paints either a QImage set from C++ or an image read from a `source` URL, clipped to a rounded
 * rectangle and either cropped or fitted to keep its aspect ratio. Each setter stores its value,
 * emits its signal and calls update(), which schedules paint(). paint() prefers `image`; otherwise
 * it asks sourceImage() for a copy decoded at the item's pixel size. That copy stays cached until
 * the size or the source changes.
 */
#include "design/RoundedImageItem.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

namespace lumerant {

RoundedImageItem::RoundedImageItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // Smooths the edges of the rounded clip path.
    setAntialiasing(true);
}

void RoundedImageItem::setSource(const QUrl &source)
{
    if (m_source == source)
        return;
    m_source = source;
    // Drops the cached decode, so the next paint reads the new source even when the size has not
    // changed.
    m_sourceCache = QImage();
    Q_EMIT sourceChanged();
    // Also emitted because hasImage depends on `source`.
    Q_EMIT imageChanged();
    update();
}

void RoundedImageItem::setImage(const QImage &image)
{
    if (m_image == image)
        return;
    m_image = image;
    Q_EMIT imageChanged();
    update();
}

void RoundedImageItem::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void RoundedImageItem::setFill(bool fill)
{
    if (m_fill == fill)
        return;
    m_fill = fill;
    Q_EMIT fillChanged();
    update();
}

QImage RoundedImageItem::sourceImage(QSize pixelSize)
{
    // Reuses the cache when the size matches. With an empty source the cache was cleared by
    // setSource(), so a null image is returned. A failed read leaves the cache null, and the next
    // paint tries again.
    if (m_sourceCache.size() == pixelSize || m_source.isEmpty())
        return m_sourceCache;
    // A URL such as qrc:/icons/a.svg becomes the resource path ":/icons/a.svg" that QImageReader
    // opens; any other URL is treated as a local file.
    const QString path = m_source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + m_source.path()
                                                                   : m_source.toLocalFile();
    QImageReader reader(path);
    // Decoding straight to the drawn size keeps vector images sharp and avoids scaling a large
    // bitmap afterwards.
    reader.setScaledSize(pixelSize);
    m_sourceCache = reader.read();
    return m_sourceCache;
}

void RoundedImageItem::paint(QPainter *painter)
{
    const QRectF frame = boundingRect();
    // With a ratio of 2.0, a 40×40 item asks for an 80×80 image, so it stays crisp on high-density
    // screens.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QImage picture = m_image.isNull() ? sourceImage((frame.size() * ratio).toSize()) : m_image;
    if (picture.isNull() || frame.isEmpty())
        return;
    QRectF target = frame;
    QRectF sourceRect(QPointF(0, 0), picture.size());
    if (m_fill) {
        // Crop the picture to the frame's aspect ratio around its centre.
        const QSizeF crop = frame.size().scaled(picture.size(), Qt::KeepAspectRatio);
        sourceRect = QRectF(QPointF((picture.width() - crop.width()) / 2, (picture.height() - crop.height()) / 2), crop);
    } else {
        // Example: a 400×200 picture in a 100×100 frame fits as 100×50, centred to span y 25 to
        // 75, with empty bands above and below.
        const QSizeF fitted = QSizeF(picture.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        target = QRectF(frame.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    }
    // The clip follows `target`, so in fit mode the rounded corners sit on the picture rather than
    // on the frame.
    QPainterPath clip;
    clip.addRoundedRect(target, m_radius, m_radius);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(target, picture, sourceRect);
}

} // namespace lumerant
