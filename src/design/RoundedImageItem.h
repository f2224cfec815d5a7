#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace lumerant {

// An image clipped to a rounded rectangle, filling its frame (cropped to keep its aspect ratio) or
// fitted inside it.
// Takes either a resource `source` (read at the drawn size, so vector images stay sharp) or an
// `image` given by C++ code such as a thumbnail loader. Painted, because the software scene graph
// in tests has no masking effects.
class RoundedImageItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RoundedImage)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)
    Q_PROPERTY(bool fill READ fills WRITE setFill NOTIFY fillChanged)

public:
    explicit RoundedImageItem(QQuickItem *parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool hasImage() const { return !m_image.isNull() || !m_source.isEmpty(); }
    bool fills() const { return m_fill; }
    void setFill(bool fill);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void sourceChanged();
    void imageChanged();
    void radiusChanged();
    void fillChanged();

private:
    QImage sourceImage(QSize pixelSize);

    QUrl m_source;
    QImage m_image;
    QImage m_sourceCache;
    qreal m_radius = 0;
    bool m_fill = true;
};

} // namespace lumerant
