#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace lumerant {

// The warm background of windows and dialog cards: the window colour, a diagonal gradient and a
// soft coral disc near the top-trailing corner. Painted, so it looks the same with every scene
// graph backend (the software one in tests has no shader effects for blurs).
class BackdropItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Backdrop)
    Q_PROPERTY(bool dark READ isDark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(QColor windowColor READ windowColor WRITE setWindowColor NOTIFY windowColorChanged)
    // Clips the backdrop to a rounded rectangle (a dialog card); 0 fills the whole item.
    Q_PROPERTY(qreal cornerRadius MEMBER m_cornerRadius NOTIFY cornerRadiusChanged)

public:
    static constexpr qreal discDiameter = 380;
    static constexpr qreal discBlur = 8;
    static constexpr qreal discOffsetTrailing = 120;
    static constexpr qreal discOffsetUp = 170;

    explicit BackdropItem(QQuickItem *parent = nullptr);

    bool isDark() const { return m_dark; }
    void setDark(bool dark);
    QColor windowColor() const { return m_windowColor; }
    void setWindowColor(const QColor &color);

    // The disc's frame in the item's coordinates (it does not scale with the item).
    static QRectF discFrame(qreal width);

    void paint(QPainter *painter) override;

    // An open backdrop is painted at this fraction of its size in each direction and stretched:
    // it holds nothing sharper than its 16-pixel soft edge, and a window-sized painting cost a
    // visible part of the first frame. Rounded backdrops keep every pixel for their corners.
    static constexpr int textureReduction = 4;

Q_SIGNALS:
    void darkChanged();
    void windowColorChanged();
    void cornerRadiusChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void resizeTexture();

    bool m_dark = false;
    QColor m_windowColor = Qt::white;
    qreal m_cornerRadius = 0;
};

} // namespace lumerant
