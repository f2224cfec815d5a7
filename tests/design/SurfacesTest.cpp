#include <gtest/gtest.h>

#include <string_view>

#include <QPainter>
#include <QQuickWindow>

#include "design/BackdropItem.h"
#include "design/CardSurfaceItem.h"
#include "design/Theme.h"
#include "support/views/ViewHarness.h"

namespace lumerant {
namespace {

constexpr QPoint origin{10, 10};

// The largest difference of any channel between the window and the reference, over the
// reference's area at `origin`.
int largestDifference(const QImage &window, const QImage &reference)
{
    if (!window.rect().contains(QRect(origin, reference.size())))
        return 255;
    int largest = 0;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb a = window.pixel(origin + QPoint(x, y));
            const QRgb b = reference.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return largest;
}

// What the item looks like painted whole over the window's colour.
QImage paintedWhole(QSize size, const QColor &under, const std::function<void(QPainter &)> &paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(under);
    QImage item(size, QImage::Format_ARGB32_Premultiplied);
    item.fill(Qt::transparent);
    QPainter itemPainter(&item);
    itemPainter.setRenderHint(QPainter::Antialiasing);
    paint(itemPainter);
    itemPainter.end();
    QPainter(&image).drawImage(0, 0, item);
    return image;
}

QImage grabbed(test::ViewHarness &view, const QByteArray &item)
{
    view.loadSource("import QtQuick\nimport Lumerant.Design\nRectangle { color: '#c8d0d8'\n" + item + "\n}");
    return view.grab().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(Surfaces, ACardCutIntoSlicesLooksLikeTheCardPaintedWhole)
{
    const CardSurfaceItem::Look card{16, 12, 4, QColor(0, 0, 0, 46), QColor(255, 255, 255, 184)};
    const CardSurfaceItem::Look dialog{14, 28, 12, QColor(20, 16, 12, 56), Qt::transparent};
    const CardSurfaceItem::Look dark{16, 12, -3, QColor(0, 0, 0, 110), QColor(41, 40, 38, 199)};
    // Large enough to slice, too small to, and too small in one direction only.
    const QList<QSize> sizes{{600, 300}, {70, 60}, {420, 90}};
    for (const auto &look : {card, dialog, dark}) {
        for (const QSize size : sizes) {
            test::ViewHarness view(QSize(640, 340));
            const QImage window = grabbed(view, QStringLiteral(
                "CardShadowPainter { x: %1; y: %2; width: %3; height: %4; cornerRadius: %5; shadowRadius: %6;"
                " shadowOffsetY: %7; shadowColor: '%8'; fillColor: '%9' }")
                .arg(origin.x()).arg(origin.y()).arg(size.width()).arg(size.height()).arg(look.cornerRadius)
                .arg(look.shadowRadius).arg(look.shadowOffsetY).arg(look.shadowColor.name(QColor::HexArgb))
                .arg(look.fillColor.name(QColor::HexArgb)).toUtf8());
            const QImage reference = paintedWhole(size, QColor(0xc8d0d8), [&](QPainter &painter) {
                CardSurfaceItem::paint(painter, size, look);
            });
            EXPECT_LE(largestDifference(window, reference), 2)
                << size.width() << "x" << size.height() << " radius " << look.cornerRadius << " blur " << look.shadowRadius;
        }
    }
}

TEST(Surfaces, TheWindowBackdropPaintedSmallAndStretchedLooksLikeItPaintedWhole)
{
    for (const bool dark : {false, true}) {
        test::ViewHarness view(QSize(780, 560));
        const QColor windowColor = dark ? QColor(0x1c1a18) : QColor(0xf6f1ea);
        const QImage window = grabbed(view, QStringLiteral("Backdrop { x: %1; y: %2; width: 760; height: 540; dark: %3; windowColor: '%4' }")
                                                .arg(origin.x()).arg(origin.y()).arg(dark ? "true" : "false").arg(windowColor.name()).toUtf8());
        BackdropItem whole;
        whole.setSize(QSizeF(760, 540));
        whole.setDark(dark);
        whole.setWindowColor(windowColor);
        const QImage reference = paintedWhole(QSize(760, 540), QColor(0xc8d0d8), [&](QPainter &painter) { whole.paint(&painter); });
        // Stretching keeps the gradient and the disc's soft edge within a few levels of each colour.
        EXPECT_LE(largestDifference(window, reference), 6) << (dark ? "dark" : "light");
    }
}

// Qt Quick's threaded render loop draws each frame on its own thread from what the items handed
// over when it last synchronised with them. A new look makes a card paint itself anew: the
// painting its slices drew in the frame before must stay alive until every slice draws the new one.
TEST(SurfacesOnDisplay, CardsFollowTheAppearanceWhileTheRenderThreadDrawsThem)
{
    test::ViewHarness view(QSize(760, 520));
    view.loadSource(R"(import QtQuick
import Lumerant.Design
Backdrop {
    dark: Theme.dark
    windowColor: Theme.colors.windowBackground
    Flow {
        anchors.fill: parent
        anchors.margins: 30
        spacing: 30
        Repeater {
            model: 9
            CardSurface { required property int index; width: 50 + index * 30; height: 40 + index * 12 }
        }
    }
})");
    ASSERT_TRUE(view.drawsOnRenderThread()) << "the window is not drawn by Qt Quick's threaded render loop";
    for (int round = 0; round < 6; ++round) {
        for (const char *mode : {"light", "dark", "system"}) {
            view.stores().setAppearance(QString::fromLatin1(mode));
            view.settle();
            EXPECT_EQ(view.stores().theme().isDark(), mode == std::string_view("dark")) << mode;
        }
    }
}

} // namespace
} // namespace lumerant
