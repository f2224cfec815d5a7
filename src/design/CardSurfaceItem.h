#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace lumerant {

// The soft drop shadow and translucent fill behind a card. The shadow reaches beyond the card by
// its blur and offset, so the item is larger than the card by `margin()` on every side and draws
// the card inside that margin.
class CardSurfaceItem : public QQuickPaintedItem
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
    explicit CardSurfaceItem(QQuickItem *parent = nullptr);

    // How far the item reaches beyond the card on every side.
    qreal margin() const;
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    qreal m_cornerRadius = 0;
    qreal m_shadowRadius = 0;
    qreal m_shadowOffsetY = 0;
    QColor m_shadowColor = Qt::transparent;
    QColor m_fillColor = Qt::transparent;
};

} // namespace lumerant
