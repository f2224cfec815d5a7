#pragma once

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace lumerant {

// The soft drop shadow and translucent fill behind a card. The shadow reaches beyond the card by
// its blur and offset, so the item is larger than the card by `margin()` on every side and draws
// the card inside that margin.
//
// Drawn as nine slices of one small painting: the corners as painted, the edges and the middle
// stretched. A card costs the same however large it is, where painting it whole cost a full-size
// image per card on every first frame and resize.
class CardSurfaceItem : public QQuickItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(CardShadowPainter)
    Q_PROPERTY(qreal cornerRadius MEMBER m_cornerRadius NOTIFY appearanceChanged)
    Q_PROPERTY(qreal shadowRadius MEMBER m_shadowRadius NOTIFY appearanceChanged)
    Q_PROPERTY(qreal shadowOffsetY MEMBER m_shadowOffsetY NOTIFY appearanceChanged)
    Q_PROPERTY(QColor shadowColor MEMBER m_shadowColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor fillColor MEMBER m_fillColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal margin READ margin NOTIFY appearanceChanged)

public:
    struct Look
    {
        qreal cornerRadius = 0;
        qreal shadowRadius = 0;
        qreal shadowOffsetY = 0;
        QColor shadowColor = Qt::transparent;
        QColor fillColor = Qt::transparent;
        bool operator==(const Look &) const = default;
    };

    explicit CardSurfaceItem(QQuickItem *parent = nullptr);

    // How far the item reaches beyond the card on every side.
    qreal margin() const;
    Look look() const;

    // The whole item of that size, card and shadow, painted at once.
    static void paint(QPainter &painter, QSizeF size, const Look &look);
    // How wide each corner slice is: everything that curves lies within it, so the rows and
    // columns between the corners are all alike.
    static qreal sliceBorder(const Look &look);

Q_SIGNALS:
    void appearanceChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    qreal m_cornerRadius = 0;
    qreal m_shadowRadius = 0;
    qreal m_shadowOffsetY = 0;
    QColor m_shadowColor = Qt::transparent;
    QColor m_fillColor = Qt::transparent;
};

} // namespace lumerant
