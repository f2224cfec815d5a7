#include "design/RoundedImageItem.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

namespace lumerant {

RoundedImageItem::RoundedImageItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedImageItem::setSource(const QUrl &source)
{
    if (m_source == source)
        return;
    m_source = source;
    m_sourceCache = QImage();
    Q_EMIT sourceChanged();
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

QImage RoundedImageItem::sourceImage(QSize pixelSize)
{
    if (m_sourceCache.size() == pixelSize || m_source.isEmpty())
        return m_sourceCache;
    const QString path = m_source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + m_source.path()
                                                                   : m_source.toLocalFile();
    QImageReader reader(path);
    reader.setScaledSize(pixelSize);
    m_sourceCache = reader.read();
    return m_sourceCache;
}

void RoundedImageItem::paint(QPainter *painter)
{
    const QRectF frame = boundingRect();
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QImage picture = m_image.isNull() ? sourceImage((frame.size() * ratio).toSize()) : m_image;
    if (picture.isNull() || frame.isEmpty())
        return;
    // Crop the picture to the frame's aspect ratio around its centre.
    QSizeF crop = frame.size().scaled(picture.size(), Qt::KeepAspectRatio);
    const QRectF sourceRect(QPointF((picture.width() - crop.width()) / 2, (picture.height() - crop.height()) / 2), crop);
    QPainterPath clip;
    clip.addRoundedRect(frame, m_radius, m_radius);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(frame, picture, sourceRect);
}

} // namespace lumerant
