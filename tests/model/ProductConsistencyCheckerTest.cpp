/*
 * Tests the product consistency check, which scores how alike a source photo on disk and generated
 * image bytes look as the same product. Synthetic mugs and a bottle are drawn with QPainter so
 * each case is reproducible. The same image, a larger re-encode, a crop, a recolour and a
 * different product must score in falling order. Other tests pin the byte caps on both inputs and
 * show that cancellation reaches decodes waiting on the large-decode permit. The rest cover the
 * arithmetic of feature prints, distances and the score.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include "model/ImageResourceValidator.h"
#include "model/ProductConsistencyChecker.h"
#include "support/LargeDecodePermitWaits.h"
#include "support/ScopedLargeDecodeBytes.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

// A mug on a white table: body, handle, label and shadow.
QImage mug(QColor body, QSize size = QSize(600, 600))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawing coordinates live in a 600 by 600 space scaled to the requested size, so the 1,000 by
    // 1,000 mug is the same picture at higher resolution.
    painter.scale(size.width() / 600.0, size.height() / 600.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(210, 210, 210));
    painter.drawEllipse(QRectF(150, 470, 300, 50));
    // The handle is an outlined ellipse drawn before the body, so the body covers the handle's
    // inner side.
    painter.setPen(QPen(body.darker(130), 28));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(380, 230, 120, 150));
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(160, 160, 260, 330), 30, 30);
    painter.setBrush(QColor(250, 220, 60));
    // The yellow label band is painted over the body last.
    painter.drawRect(QRectF(160, 280, 260, 70));
    return image;
}

// A tall dark bottle with a cap, on the same white table.
QImage bottle()
{
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 90, 50));
    QPainterPath path;
    path.moveTo(250, 60);
    path.lineTo(350, 60);
    path.lineTo(350, 180);
    path.quadTo(420, 220, 420, 300);
    path.lineTo(420, 560);
    path.lineTo(180, 560);
    path.lineTo(180, 300);
    path.quadTo(180, 220, 250, 180);
    path.closeSubpath();
    painter.drawPath(path);
    painter.setBrush(QColor(20, 20, 20));
    // The cap overlaps the top of the neck path, so no white gap shows between them.
    painter.drawRect(QRectF(240, 30, 120, 50));
    painter.setBrush(QColor(240, 240, 230));
    painter.drawRect(QRectF(180, 360, 240, 110));
    return image;
}

class ProductConsistencyCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own temporary folder; the source mug is the red one the matching
        // generated mugs also use.
        m_source = m_folder.filePath("source.png");
        ASSERT_TRUE(test::writeFile(m_source, test::encode(mug(QColor(200, 40, 40)), "png")));
    }

    std::optional<double> score(const QByteArray &generated) const
    {
        // waitFor runs the check to completion on the calling thread; a null report means the
        // check gave no result.
        const auto report = QCoro::waitFor(ProductConsistencyChecker::evaluate(m_source, generated));
        return report ? std::optional(report->score) : std::nullopt;
    }

    QTemporaryDir m_folder;
    QString m_source;
};

TEST_F(ProductConsistencyCheckerTest, ScoresFollowWhatLooksLikeTheSameProduct)
{
    const QImage original = mug(QColor(200, 40, 40));
    const QImage large = mug(QColor(200, 40, 40), QSize(1'000, 1'000));
    // A 540 pixel crop trims 30 pixels off each side.
    const QImage cropped = original.copy(30, 30, 540, 540);

    const std::optional<double> same = score(test::encode(original, "png"));
    // The larger mug is also saved as lossy JPEG at quality 70, so both size and encoding differ
    // from the source.
    const std::optional<double> reencoded = score(test::encode(large, "jpeg", 70));
    const std::optional<double> croppedScore = score(test::encode(cropped, "webp", 80));
    const std::optional<double> recoloured = score(test::encode(mug(QColor(40, 80, 200)), "png"));
    const std::optional<double> different = score(test::encode(bottle(), "png"));
    ASSERT_TRUE(same && reencoded && croppedScore && recoloured && different);
    // Prints all five scores so threshold changes can be judged from the test log.
    std::printf("same %.3f, re-encoded %.3f, cropped %.3f, recoloured %.3f, different %.3f\n", *same, *reencoded,
                *croppedScore, *recoloured, *different);

    EXPECT_DOUBLE_EQ(*same, 1.0);
    EXPECT_GT(*reencoded, 0.95);
    EXPECT_GT(*croppedScore, 0.85);
    // The recoloured and different products are held to an ordering, not to fixed values.
    EXPECT_LT(*recoloured, *croppedScore);
    EXPECT_LT(*different, *recoloured);
}

TEST_F(ProductConsistencyCheckerTest, UnreadableOrOversizedInputsGiveNoScore)
{
    const QByteArray png = test::encode(mug(Qt::red), "png");
    EXPECT_EQ(score("definitely not an image"), std::nullopt);
    // The padding makes the generated bytes exactly one over the cap, then exactly at it: the cap
    // is inclusive and counts every byte, though the decoder ignores the trailing zeros.
    EXPECT_EQ(score(png + QByteArray(ProductConsistencyChecker::generatedMaximumBytes + 1 - png.size(), '\0')), std::nullopt);
    EXPECT_TRUE(score(png + QByteArray(ProductConsistencyChecker::generatedMaximumBytes - png.size(), '\0')));

    // Trailing bytes after the image's end are ignored by the decoder; the file's size alone is capped.
    QFile source(m_source);
    // Growing the source file pads it with zero bytes after the image, so only its size changes.
    ASSERT_TRUE(source.resize(ProductConsistencyChecker::sourceMaximumBytes));
    EXPECT_TRUE(score(png));
    ASSERT_TRUE(source.resize(ProductConsistencyChecker::sourceMaximumBytes + 1));
    EXPECT_EQ(score(png), std::nullopt);

    // A missing source file gives no score rather than an error.
    m_source = m_folder.filePath("missing.png");
    EXPECT_EQ(score(png), std::nullopt);
}

// The check's cancel token reaches its decodes: cancelled while the source photo's decode waits for
// the large-decode permit, the check gives nothing once it may go on; left alone, it scores.
TEST_F(ProductConsistencyCheckerTest, ACancelledCheckStopsAtItsDecodes)
{
    // A 16-bit image decodes in full before it is scaled: 2 MiB here, over a limit of 1 MiB.
    const QString large = m_folder.filePath("large.png");
    ASSERT_TRUE(test::writeFile(large, test::blackPng({512, 512}, 16, 2, false)));
    const QByteArray generated = test::encode(mug(QColor(200, 40, 40)), "png");
    const test::ScopedLargeDecodeBytes largeFromOneMiB(1024 * 1024);
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "left alone");
        // Holding every permit place makes the source decode wait inside the check.
        std::vector<LargeDecodePermit::Lease> held = test::holdEveryPlace();
        const CancelToken cancel = CancelToken::create();
        QCoro::Task<std::optional<ConsistencyReport>> check = ProductConsistencyChecker::evaluate(large, generated, cancel);
        // The cancel comes while that decode waits, before any permit place is free.
        if (cancelled)
            cancel.cancel();
        // Dropping the leases frees the permit places, so the waiting decode may go on.
        held.clear();
        EXPECT_EQ(QCoro::waitFor(std::move(check)).has_value(), !cancelled);
    }
}

TEST(ProductConsistencyScore, FeaturePrintsAreUnitVectorsAndTheScoreKeepsItsRange)
{
    const QList<float> red = ProductConsistencyChecker::featurePrint(mug(Qt::red));
    // A fully transparent image still has to give a print of unit length.
    const QList<float> flat = ProductConsistencyChecker::featurePrint([] {
        QImage image(50, 80, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        return image;
    }());
    for (const QList<float> &print : {red, flat}) {
        double sum = 0;
        for (float value : print)
            sum += double(value) * value;
        EXPECT_NEAR(std::sqrt(sum), 1.0, 1e-5);
    }
    // Identical prints are 0 apart, and unit prints stay within 2 of each other, the bound checked
    // below.
    EXPECT_EQ(ProductConsistencyChecker::distance(red, red), 0.0);
    const std::optional<double> apart = ProductConsistencyChecker::distance(red, flat);
    ASSERT_TRUE(apart);
    EXPECT_GT(*apart, 0.0);
    EXPECT_LE(*apart, 2.0);
    // An empty print gives no distance, and a null image gives an empty print.
    EXPECT_EQ(ProductConsistencyChecker::distance(red, {}), std::nullopt);
    EXPECT_TRUE(ProductConsistencyChecker::featurePrint(QImage()).isEmpty());

    // Each pair is a distance and its expected score; they fit a score of one minus half the
    // distance, clamped to 0..1: 0.5 gives 0.75, 2.5 gives 0 and −0.1 gives 1.
    const QList<std::pair<double, double>> rows{{0, 1}, {0.5, 0.75}, {1, 0.5}, {2, 0}, {2.5, 0}, {-0.1, 1}};
    for (const auto &[distance, expected] : rows)
        EXPECT_DOUBLE_EQ(ProductConsistencyChecker::report(distance).score, expected) << distance;
}

} // namespace
