#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include "model/JpegDecoder.h"
#include "service/ImageAnswer.h"
#include "ServiceTestSupport.h"

using namespace lumerant;
using namespace lumerant::test;

namespace {

QByteArray formatOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).format();
}

std::optional<AppError::Kind> failureKind(const Result<QByteArray, ServiceError> &result)
{
    if (result.ok() || !result.error().appError())
        return std::nullopt;
    return result.error().appError()->kind();
}

} // namespace

TEST(ImageAnswer, BadAnswersAreRefused)
{
    const QByteArray png = encodedImage({8, 8}, "png");
    const QString b64 = QString::fromLatin1(png.toBase64());
    struct Row
    {
        const char *name;
        QByteArray body;
        AppError::Kind kind;
    };
    const QList<Row> rows{
        {"not json", "<html>", AppError::Kind::invalidResponse},
        {"truncated json", imageAnswerBody(png).chopped(5), AppError::Kind::invalidResponse},
        {"json only to qt", R"({"data":[{"b64_json":"\x41"}]})", AppError::Kind::invalidResponse},
        {"array document", "[1]", AppError::Kind::invalidResponse},
        {"no data", R"({"images":[]})", AppError::Kind::invalidResponse},
        {"data not array", R"({"data":{"b64_json":"x"}})", AppError::Kind::invalidResponse},
        {"empty data", R"({"data":[]})", AppError::Kind::invalidResponse},
        {"two images", imageAnswerBody(png, 2), AppError::Kind::invalidResponse},
        {"element not object", R"({"data":["x"]})", AppError::Kind::invalidResponse},
        {"b64 not text", R"({"data":[{"b64_json":12}]})", AppError::Kind::invalidResponse},
        {"bad base64", R"({"data":[{"b64_json":"@@@@"}]})", AppError::Kind::invalidResponse},
        {"base64 with line break", QByteArray(R"({"data":[{"b64_json":")") + b64.left(8).toLatin1() + "\\n" + b64.mid(8).toLatin1() + "\"}]}",
         AppError::Kind::invalidResponse},
        {"not an image", imageAnswerBody("hello world, no pixels"), AppError::Kind::invalidResponse},
        {"unsafe header", imageAnswerBody(pngDeclaring(70'000, 10)), AppError::Kind::invalidResponse},
        {"over the decode budget", imageAnswerBody(jpegDeclaring(9'000, 9'000, true)), AppError::Kind::invalidResponse},
        {"more scans than encoders write",
         imageAnswerBody(progressiveGreyJpeg({64, 64}, JpegDecoder::maximumScans + 1)), AppError::Kind::invalidResponse},
        {"image too large", imageAnswerBody(QByteArray(25'000'001, 'x')), AppError::Kind::invalidResponse},
        {"base64 too long", QByteArray(R"({"data":[{"b64_json":")") + QByteArray(33'333'344, 'A') + "\"}]}", AppError::Kind::invalidResponse},
        {"body too large", QByteArray(40'000'001, ' '), AppError::Kind::responseTooLarge},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = ImageAnswer::validatedImage(row.body, AspectRatioOption::square, ImageOutputFormat::png, ImageOutputQuality::high);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(failureKind(result), row.kind);
    }
}

TEST(ImageAnswer, KeepsBytesWhenNothingMustChange)
{
    const QByteArray png = encodedImage({64, 64}, "png");
    const auto same = ImageAnswer::validatedImage(imageAnswerBody(png), AspectRatioOption::square, ImageOutputFormat::png,
                                                  ImageOutputQuality::low);
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(same.value(), png);

    // `original` neither crops nor re-encodes, even when another format was asked for.
    const QByteArray wide = encodedImage({90, 40}, "png");
    const auto original = ImageAnswer::validatedImage(imageAnswerBody(wide), AspectRatioOption::original, ImageOutputFormat::jpeg,
                                                      ImageOutputQuality::low);
    ASSERT_TRUE(original.ok());
    EXPECT_EQ(original.value(), wide);
}

TEST(ImageAnswer, CropsAroundTheCentreAndEncodesTheWantedFormat)
{
    const QByteArray tall = encodedImage({1024, 1536}, "png");
    const auto cropped = ImageAnswer::validatedImage(imageAnswerBody(tall), AspectRatioOption::nineSixteen, ImageOutputFormat::png,
                                                     ImageOutputQuality::medium);
    ASSERT_TRUE(cropped.ok());
    EXPECT_EQ(formatOf(cropped.value()), QByteArray("png"));
    const QImage image = decodedImage(cropped.value());
    EXPECT_EQ(image.size(), QSize(864, 1536));
    // The cut starts 80 pixels in: the first column matches column 80 of the source.
    const QImage source = decodedImage(tall);
    EXPECT_EQ(image.pixel(0, 700), source.pixel(80, 700));
    EXPECT_EQ(image.pixel(863, 10), source.pixel(943, 10));

    // Same shape, other format: re-encoded as JPEG, and higher quality gives more bytes.
    const QByteArray square = encodedImage({256, 256}, "png");
    const auto low = ImageAnswer::validatedImage(imageAnswerBody(square), AspectRatioOption::square, ImageOutputFormat::jpeg,
                                                 ImageOutputQuality::low);
    const auto high = ImageAnswer::validatedImage(imageAnswerBody(square), AspectRatioOption::square, ImageOutputFormat::jpeg,
                                                  ImageOutputQuality::high);
    ASSERT_TRUE(low.ok());
    ASSERT_TRUE(high.ok());
    EXPECT_EQ(formatOf(low.value()), QByteArray("jpeg"));
    EXPECT_EQ(decodedImage(low.value()).size(), QSize(256, 256));
    EXPECT_GT(high.value().size(), low.value().size());
}

// Decoding an image this size needs more than Qt's default allocation limit allows.
TEST(ImageAnswer, AnswersWithinThePixelLimitDecode)
{
    const QByteArray png = blackPng({8'200, 8'200}, 8, 2, false);
    const auto unchanged = ImageAnswer::validatedImage(imageAnswerBody(png), AspectRatioOption::original,
                                                       ImageOutputFormat::png, ImageOutputQuality::low);
    ASSERT_TRUE(unchanged.ok());
    EXPECT_EQ(unchanged.value(), png);

    const auto cropped = ImageAnswer::validatedImage(imageAnswerBody(png), AspectRatioOption::nineSixteen,
                                                     ImageOutputFormat::jpeg, ImageOutputQuality::low);
    ASSERT_TRUE(cropped.ok());
    QBuffer buffer;
    buffer.setData(cropped.value());
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(QImageReader(&buffer).size().height(), 8'200);
}
