#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include "base/Json.h"
#include "library/ImageThumbnailLoader.h"
#include "model/ImageResourceValidator.h"
#include "model/JpegDecoder.h"
#include "model/ProductConsistencyChecker.h"
#include "service/ImageAnswer.h"
#include "support/HeldPool.h"
#include "support/JpegCoefficientImages.h"
#include "support/LargeDecodePermitWaits.h"
#include "support/ScopedLargeDecodeBytes.h"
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

QCoro::Task<bool> convertAnswer(QByteArray body)
{
    const auto received = co_await ImageAnswer::imageBytesInBackground(std::move(body));
    if (!received)
        co_return false;
    const auto converted = co_await ImageAnswer::convertedImageInBackground(received.value(), AspectRatioOption::square,
                                                                            ImageOutputFormat::png, ImageOutputQuality::high);
    co_return converted.ok();
}

QCoro::Task<std::optional<QByteArray>> takeImage(QByteArray body)
{
    const auto received = co_await ImageAnswer::imageBytesInBackground(std::move(body));
    co_return received ? std::optional(received.value()) : std::nullopt;
}

// What an answer holds read the plain way, the whole document parsed: the image bytes, or why not.
Result<QByteArray, AppError::Kind> readWhole(const QByteArray &body)
{
    if (body.size() > ImageAnswer::maximumBodyBytes)
        return AppError::Kind::responseTooLarge;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    if (error.error != QJsonParseError::NoError || !data.isArray() || data.toArray().size() != 1)
        return AppError::Kind::invalidResponse;
    const QJsonValue text = data.toArray().first().toObject().value(QStringLiteral("b64_json"));
    if (!text.isString() || text.toString().size() > ImageAnswer::maximumBase64Characters)
        return AppError::Kind::invalidResponse;
    const std::optional<QByteArray> bytes = JsonForms::parseBytes(text.toString());
    if (!bytes || bytes->isEmpty() || bytes->size() > ImageAnswer::maximumImageBytes)
        return AppError::Kind::invalidResponse;
    return *bytes;
}

QCoro::Task<bool> checkConsistency(QString source, QByteArray generated)
{
    co_await ProductConsistencyChecker::evaluate(std::move(source), std::move(generated));
    co_return true;
}

QCoro::Task<bool> openPreview(QString path)
{
    const QImage image = co_await ImageThumbnailLoader::load(std::move(path), 1400, {}, ImageThumbnailLoader::Purpose::preview);
    co_return !image.isNull();
}

QCoro::Task<bool> loadThumbnail(QString path)
{
    const QImage image = co_await ImageThumbnailLoader::load(std::move(path), 64);
    co_return !image.isNull();
}

} // namespace

// Thumbnails come by the hundred as the user scrolls; what someone has paid for or waits for must
// not queue behind them. Here every thumbnail waits for the one large-decode permit, which a
// decode outside holds, on whichever thread it was given.
TEST(ImageAnswer, PaidAndAwaitedDecodesNeverQueueBehindThumbnails)
{
    QTemporaryDir folder;
    // A 16-bit image decodes in full before it is scaled: 2 MiB here, over a limit of 1 MiB.
    const QString large = folder.filePath("large.png");
    ASSERT_TRUE(writeFile(large, blackPng({512, 512}, 16, 2, false)));
    const QByteArray small = encodedImage({128, 128}, "png");
    const QString source = folder.filePath("source.png");
    ASSERT_TRUE(writeFile(source, small));
    const test::ScopedLargeDecodeBytes largeFromOneMiB(1024 * 1024);
    std::optional<DecodedImage> held = ImageResourceValidator::fullImage(ImageSource::file(large));
    ASSERT_FALSE(held->isNull());
    std::vector<QCoro::Task<QImage>> thumbnails;
    for (int i = 0; i < 2 * QThread::idealThreadCount(); ++i)
        thumbnails.push_back(ImageThumbnailLoader::load(large, 64));

    struct Row
    {
        const char *name;
        std::function<QCoro::Task<bool>()> start;
    };
    const Row rows[] = {
        {"a received answer's conversion", [&] { return convertAnswer(imageAnswerBody(small)); }},
        {"the consistency check", [&] { return checkConsistency(source, small); }},
        {"a preview the user opened", [&] { return openPreview(source); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QCoro::Task<bool> work = row.start();
        // Only a guard against hanging: work that does not queue behind the thumbnails ends at once.
        const QDeadlineTimer guard(std::chrono::seconds(60));
        while (!work.isReady() && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(work.isReady()) << "it waited behind the thumbnails";
        EXPECT_TRUE(QCoro::waitFor(std::move(work)));
    }

    held.reset();
    for (QCoro::Task<QImage> &thumbnail : thumbnails)
        EXPECT_EQ(QCoro::waitFor(std::move(thumbnail)).size(), QSize(64, 64));
}

// Of large images too, what someone has paid for or waits for, finding both places of the
// large-decode permit held, asks the thumbnail that holds one to give it back, and so takes it ahead
// of every waiting thumbnail; another thumbnail asks nothing of it.
TEST(ImageAnswer, PaidAndAwaitedDecodesOfLargeImagesTakeThePermitFromThumbnails)
{
    QTemporaryDir folder;
    // A 16-bit image decodes in full before it is scaled: 2 MiB here, over a limit of 1 MiB.
    const QByteArray largePng = blackPng({512, 512}, 16, 2, false);
    const QString large = folder.filePath("large.png");
    ASSERT_TRUE(writeFile(large, largePng));
    const test::ScopedLargeDecodeBytes largeFromOneMiB(1024 * 1024);

    struct Row
    {
        const char *name;
        std::function<QCoro::Task<bool>()> start;
        bool awaited;
    };
    const Row rows[] = {
        {"a received answer's conversion", [&] { return convertAnswer(imageAnswerBody(largePng)); }, true},
        {"the consistency check", [&] { return checkConsistency(large, encodedImage({128, 128}, "png")); }, true},
        {"a preview the user opened", [&] { return openPreview(large); }, true},
        {"a thumbnail", [&] { return loadThumbnail(large); }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const LargeDecodePermit::Lease awaited = LargeDecodePermit::process().acquire(DecodePriority::awaited, {});
        LargeDecodePermit::Lease thumbnail = LargeDecodePermit::process().acquire(DecodePriority::thumbnail, {});
        QCoro::Task<bool> work = row.start();
        untilWaitingForPermit(1);
        EXPECT_EQ(thumbnail.yielded(), row.awaited);
        thumbnail.reset();
        EXPECT_TRUE(QCoro::waitFor(std::move(work)));
    }
}

// A paid answer's image is taken out of its body while every other pool is busy (conversions,
// checks, previews, thumbnails, saves, commits): nothing they hold keeps it from the disk.
TEST(ImageAnswer, AnAnswersImageIsTakenOutWhileEveryOtherPoolIsBusy)
{
    std::vector<std::promise<void>> busy;
    for (const BackgroundPriority other : {BackgroundPriority::Utility, BackgroundPriority::UserInitiated,
                                           BackgroundPriority::ImageDecoding, BackgroundPriority::Thumbnail})
        busy.push_back(holdPool(other));
    const QByteArray image = encodedImage({64, 48}, "png");
    QCoro::Task<std::optional<QByteArray>> taken = takeImage(imageAnswerBody(image));
    // Only a guard against hanging: work that queues behind nothing ends at once.
    const QDeadlineTimer guard(std::chrono::seconds(60));
    while (!taken.isReady() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const bool ready = taken.isReady();
    for (std::promise<void> &pool : busy)
        pool.set_value();
    ASSERT_TRUE(ready) << "it waited behind other work";
    EXPECT_EQ(QCoro::waitFor(std::move(taken)), image);
}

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
        {"arithmetic-coded", imageAnswerBody(jpegOfStarvedArithmeticScan(11'264, 4'096)), AppError::Kind::invalidResponse},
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

// The image is taken out of the usual answer without parsing it whole, and out of any other the
// slow way: whichever way an answer goes, it gives what reading the whole document gives, the same
// bytes or the same refusal.
TEST(ImageAnswer, ImageBytesAreWhatTheWholeAnswerHolds)
{
    // A PNG signature and bytes whose Base64 has a "/" and padding.
    const QByteArray image = QByteArray::fromRawData("\x89PNG\r\n\x1a\n\xfb\xff\xbf", 11);
    const QByteArray text = image.toBase64();
    const QByteArray compact = imageAnswerBody(image);
    const auto answer = [&](const QByteArray &inner, const QByteArray &outer = {}) {
        return R"({"created":1700000000,"data":[)" + inner + "]" + outer + "}";
    };
    const auto item = [](const QByteArray &b64) { return R"({"b64_json":")" + b64 + R"("})"; };
    const QByteArray pretty = QJsonDocument(QJsonObject{
                                                {QStringLiteral("created"), 1700000000},
                                                {QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("b64_json"), QString::fromLatin1(text)},
                                                                                                {QStringLiteral("revised_prompt"), QStringLiteral("a lamp")}}}},
                                                {QStringLiteral("usage"), QJsonObject{{QStringLiteral("total_tokens"), 4160}}},
                                            })
                                  .toJson(QJsonDocument::Indented);
    const QByteArray largest(ImageAnswer::maximumImageBytes, '\xfb');
    struct Row
    {
        const char *name;
        QByteArray body;
    };
    const QList<Row> rows{
        {"compact", compact},
        {"pretty-printed", pretty},
        {"fields before and after", answer(R"({"revised_prompt":"a lamp","b64_json":")" + text + R"(","index":0})", R"(,"usage":{"total_tokens":4160})")},
        {"space around the colon", answer(R"({"b64_json" :)" "\n" R"( ")" + text + R"("})")},
        {"escaped slash", answer(item(QByteArray(text).replace("/", "\\/")))},
        {"escaped slashes after whole fours", answer(item(text.first(12) + R"(\/\/\/\/)"))},
        {"two images", imageAnswerBody(image, 2)},
        {"two different images", answer(item(text) + "," + item("QUFB"))},
        {"the key in a second object", answer(item(text), R"(,"extra":{"b64_json":"QUFB"})")},
        {"the key escaped", answer(R"({"b64\u005fjson":")" + text + R"("})")},
        {"the key escaped, and plain in a second object", answer(R"({"b64\u005fjson":""})", R"(,"extra":{"b64_json":")" + text + R"("})")},
        {"the key plain and escaped in one object", answer(R"({"b64_json":")" + text + R"(","b64\u005fjson":""})")},
        {"the key escaped and plain in one object", answer(R"({"b64\u005fjson":"","b64_json":")" + text + R"("})")},
        {"the key plain twice in one object", answer(R"({"b64_json":"QUFB","b64_json":")" + text + R"("})")},
        {"the key as a value too", answer(item(text), R"(,"note":"b64_json")")},
        {"the key only as a value", answer(R"({"note":"b64_json"})")},
        {"the key as its own value", answer(item("b64_json"))},
        {"unpadded", answer(item(text.chopped(1)))},
        {"padded twice over", answer(item(text + "=="))},
        {"padding before the last character", answer(item("QUFBQQ=A"))},
        {"padding in the middle", answer(item("QQ==" + text))},
        {"two padding characters", answer(item(image.first(10).toBase64()))},
        {"padding alone", answer(item("===="))},
        {"bits under the padding", answer(item("QUFBQR=="))},
        {"a character outside Base64", answer(item("QUF@"))},
        {"a character outside Base64 after whole fours", answer(item(text.first(12) + "QU@="))},
        {"a non-ASCII character", answer(item(text.first(12) + "\xc3\xa9=="))},
        {"an escaped quote in the text", answer(item(text.first(12) + R"(QUF\"QUFB)"))},
        {"empty text", answer(item(""))},
        {"no data", R"({"created":1700000000})"},
        {"not JSON", "<html><body>Sign in</body></html>"},
        {"cut short", compact.chopped(2)},
        {"text after the answer", compact + "x"},
        {"body too large", compact + QByteArray(ImageAnswer::maximumBodyBytes - compact.size() + 1, ' ')},
        {"largest image", imageAnswerBody(largest)},
        {"image too large", imageAnswerBody(largest + "\xfb")},
        {"text too long", answer(item(QByteArray(ImageAnswer::maximumBase64Characters + 3, 'A')))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Result<QByteArray, AppError::Kind> expected = readWhole(row.body);
        const Result<QByteArray, ServiceError> taken = ImageAnswer::imageBytes(row.body);
        EXPECT_EQ(taken.ok(), expected.ok());
        if (taken.ok() != expected.ok())
            continue;
        if (expected.ok())
            EXPECT_EQ(taken.value(), expected.value());
        else
            EXPECT_EQ(failureKind(taken), expected.error());
    }
}

// A 200 carrying part of a photo: where the data stop the picture is grey. Shown from a folder it
// is what there is; as a paid result it is a broken answer. One whose data are whole and only the
// end marker is missing decodes every row: it is kept.
TEST(ImageAnswer, RefusedOnlyWhenItsDataEndEarly)
{
    for (const CutJpeg &row : cutJpegs()) {
        SCOPED_TRACE(row.name);
        const auto result = ImageAnswer::validatedImage(imageAnswerBody(row.bytes), AspectRatioOption::original,
                                                        ImageOutputFormat::jpeg, ImageOutputQuality::high);
        EXPECT_EQ(result.ok(), !row.endsEarly);
        if (row.endsEarly) {
            EXPECT_EQ(failureKind(result), AppError::Kind::invalidResponse);
        }
        EXPECT_EQ(ImageResourceValidator::thumbnail(ImageSource::data(row.bytes), 64).size(), QSize(64, 43));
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

// The cut is encoded from the decoded pixels where they lie, not from a copy: whatever the size of
// a pixel and whichever side is cut, it comes out as a copy of the crop would, palette, colour
// profile and all.
TEST(ImageAnswer, CutsEveryKindOfPixelsAsACopyWould)
{
    const std::vector<std::pair<const char *, QImage::Format>> kinds{
        {"1-bit", QImage::Format_Mono},         {"palette", QImage::Format_Indexed8},
        {"grey", QImage::Format_Grayscale8},    {"16-bit grey", QImage::Format_Grayscale16},
        {"RGB", QImage::Format_RGB32},          {"RGBA", QImage::Format_ARGB32},
        {"16-bit RGBA", QImage::Format_RGBA64},
    };
    for (const auto &[name, format] : kinds) {
        for (const QSize size : {QSize(91, 40), QSize(40, 91)}) {
            SCOPED_TRACE(testing::Message() << name << " " << size.width() << "x" << size.height());
            QImage picture = photoLike(size).convertToFormat(format);
            if (!picture.isGrayscale())
                picture.setColorSpace(QColorSpace::DisplayP3);
            const QImage source = decodedImage(encode(picture, "png"));
            const auto cut = ImageAnswer::validatedImage(imageAnswerBody(encode(picture, "png")), AspectRatioOption::square,
                                                         ImageOutputFormat::png, ImageOutputQuality::high);
            ASSERT_TRUE(cut.ok());
            const QImage expected = source.copy(ImageAnswer::cropRectangle(source.size(), 1.0));
            const QImage image = decodedImage(cut.value());
            EXPECT_EQ(image.format(), expected.format());
            EXPECT_EQ(image.colorSpace(), expected.colorSpace());
            EXPECT_TRUE(image == expected);
        }
    }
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
