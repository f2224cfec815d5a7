#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>

#include "model/ImageHeader.h"
#include "model/ImageResourceValidator.h"
#include "model/JpegDecoder.h"
#include "support/JpegCoefficientImages.h"
#include "support/LargeDecodePermitWaits.h"
#include "support/ScopedLargeDecodeBytes.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

struct DimensionCase
{
    quint32 width;
    quint32 height;
    bool safe;
};

class ImageDimensionTest : public ::testing::TestWithParam<DimensionCase>
{
};

// The crafted headers carry the pixel data of a 16 × 16 image: only a check that reads the header
// alone can accept the large ones, so these also show that no pixels are decoded or allocated.
TEST_P(ImageDimensionTest, LimitsComeFromTheHeaderAlone)
{
    const DimensionCase row = GetParam();
    const ImageSource png = ImageSource::data(test::pngDeclaring(row.width, row.height));
    EXPECT_EQ(ImageResourceValidator::isSafe(png), row.safe);
    if (row.safe) {
        EXPECT_EQ(ImageResourceValidator::headerSize(png), QSize(int(row.width), int(row.height)));
    }
    // libjpeg itself stops at 65,500 pixels a side.
    if (row.width <= 65'500 && row.height <= 65'500) {
        const ImageSource jpeg = ImageSource::data(test::jpegDeclaring(quint16(row.width), quint16(row.height)));
        EXPECT_EQ(ImageResourceValidator::isSafe(jpeg), row.safe) << "jpeg";
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, ImageDimensionTest,
                         ::testing::Values(DimensionCase{10'000, 15'000, true}, DimensionCase{12'248, 12'248, false},
                                           DimensionCase{65'535, 2'288, true}, DimensionCase{65'535, 2'289, false},
                                           DimensionCase{65'536, 1, false}, DimensionCase{1, 65'536, false},
                                           DimensionCase{0, 0, false}, DimensionCase{0, 10, false},
                                           DimensionCase{1, 1, true}),
                         [](const auto &row) {
                             return std::to_string(row.param.width) + "x" + std::to_string(row.param.height);
                         });

TEST(ImageResourceValidatorData, CapAndContentDecide)
{
    const QByteArray png = test::encodedImage(QSize(20, 10));
    const auto atCap = ImageResourceValidator::source(png, png.size());
    EXPECT_TRUE(atCap);
    EXPECT_TRUE(ImageResourceValidator::source(png, std::nullopt));

    const auto overCap = ImageResourceValidator::source(png, png.size() - 1);
    ASSERT_FALSE(overCap);
    EXPECT_EQ(overCap.error().kind(), AppError::Kind::responseTooLarge);

    // A vector document is no image with a header: its size comes only from parsing all of it.
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";
    for (const QByteArray &bad :
         {QByteArray(100, 't'), QByteArray(), png.left(24), test::pngDeclaring(70'000, 10), svg}) {
        const auto refused = ImageResourceValidator::source(bad, 1'000);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), AppError::Kind::invalidImage);
    }
}

// Encoders write about ten scans; the decoder reads every scan of a progressive file before its
// first row, however many there are. The gate reads the header alone: the decoder counts the scans.
TEST(ImageResourceValidatorData, JpegOfMoreScansThanTheLimitDoesNotDecode)
{
    const QByteArray atLimit = test::progressiveGreyJpeg(QSize(64, 64), JpegDecoder::maximumScans);
    const auto accepted = ImageResourceValidator::source(atLimit, std::nullopt);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(ImageResourceValidator::thumbnail(accepted.value(), 32).pixel(5, 5), qRgb(128, 128, 128));

    const ImageSource overLimit = ImageSource::data(test::progressiveGreyJpeg(QSize(64, 64), JpegDecoder::maximumScans + 1));
    EXPECT_TRUE(ImageResourceValidator::thumbnail(overLimit, 32).isNull());
    EXPECT_TRUE(ImageResourceValidator::fullImage(overLimit).isNull());
}

// Before a JPEG is decoded, a walk along its segments refuses a file of plainly too many scans in a
// few milliseconds, where the decoder would take a scan of the whole image to refuse it. Scans behind
// what a walk takes for a segment are the decoder's to count.
TEST(ImageHeaderScanWalk, SeesTheScansOfSegmentsItWalks)
{
    struct Row
    {
        const char *name;
        QByteArray file;
        bool refused;
    };
    const Row rows[] = {
        {"at the limit", test::progressiveGreyJpeg(QSize(64, 64), JpegDecoder::maximumScans), false},
        {"one over", test::progressiveGreyJpeg(QSize(64, 64), JpegDecoder::maximumScans + 1), true},
        {"thousands over", test::progressiveGreyJpeg(QSize(64, 64), 3'000), true},
        {"hidden behind a non-marker", test::jpegWithHiddenScans(QSize(64, 64), 3'000), false},
    };
    for (const Row &row : rows) {
        QBuffer device;
        device.setData(row.file);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        EXPECT_EQ(ImageHeader::hasMoreVisibleJpegScans(device, JpegDecoder::maximumScans), row.refused) << row.name;
    }
}

struct CraftedJpegCase
{
    const char *name;
    QByteArray (*make)();
    bool decodes;
};

class CraftedJpegTest : public ::testing::TestWithParam<CraftedJpegCase>
{
};

// Files of a few kilobytes that would hold a decoder for seconds or hours get no thumbnail and are
// no image when received; legal files of little data, and photos that end early, still decode.
TEST_P(CraftedJpegTest, WhatWouldHoldTheDecoderGetsNoImage)
{
    const CraftedJpegCase row = GetParam();
    const ImageSource source = ImageSource::data(row.make());
    ASSERT_TRUE(ImageResourceValidator::isSafe(source));
    EXPECT_EQ(!ImageResourceValidator::thumbnail(source, 64).isNull(), row.decodes);
    EXPECT_EQ(!ImageResourceValidator::fullImage(source).isNull(), row.decodes);
}

INSTANTIATE_TEST_SUITE_P(
    Jpeg, CraftedJpegTest,
    ::testing::Values(
        // 300 scans that a walk of the segments takes for the content of one.
        CraftedJpegCase{"ScansHiddenBehindANonMarkerInARestartInterval",
                        [] { return test::jpegWithHiddenScans({64, 64}, 300); }, false},
        CraftedJpegCase{"ScansOfOneBlockRestartsWithoutTheirMarkers",
                        [] { return test::jpegOfEmptyScans({512, 512}, 200, {.restartInterval = 1, .restartMarkers = false}); },
                        false},
        CraftedJpegCase{"ScansWithoutData", [] { return test::jpegOfEmptyScans({256, 256}, 20); }, true},
        CraftedJpegCase{"ThousandsOfEmptyApplicationSegments", [] { return test::jpegWithEmptySegments(0xE1, 3'000); },
                        false},
        CraftedJpegCase{"ThousandsOfEmptyComments", [] { return test::jpegWithEmptySegments(0xFE, 3'000); }, false},
        CraftedJpegCase{"ProgressivePhotoCutShort", [] { return test::progressiveJpeg(QSize(300, 200)).chopped(2'000); },
                        true}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(ImageResourceValidatorFile, CappedFormAcceptsOnlyRegularFilesWithinTheCap)
{
    QTemporaryDir folder;
    const QByteArray png = test::encodedImage(QSize(20, 10));
    const QString image = folder.filePath("image.png");
    ASSERT_TRUE(test::writeFile(image, png));
    ASSERT_TRUE(QFile::link(image, folder.filePath("link.png")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath("pipe.png")).constData(), 0600), 0);
    ASSERT_TRUE(test::writeFile(folder.filePath("png-named.jpg"), png));
    ASSERT_TRUE(test::writeFile(folder.filePath("text.jpg"), "plain text"));

    EXPECT_TRUE(ImageResourceValidator::source(image, png.size()));
    EXPECT_TRUE(ImageResourceValidator::source(folder.filePath("png-named.jpg"), png.size()));
    EXPECT_FALSE(ImageResourceValidator::source(image, png.size() - 1));
    EXPECT_FALSE(ImageResourceValidator::source(folder.filePath("link.png"), png.size()));
    EXPECT_FALSE(ImageResourceValidator::source(folder.path(), png.size()));
    EXPECT_FALSE(ImageResourceValidator::source(folder.filePath("missing.png"), png.size()));
    EXPECT_FALSE(ImageResourceValidator::source(folder.filePath("text.jpg"), png.size()));

    // Without a cap a link is followed, but a pipe is still refused without waiting for a writer.
    EXPECT_TRUE(ImageResourceValidator::source(folder.filePath("link.png"), std::nullopt));
    EXPECT_FALSE(ImageResourceValidator::source(folder.filePath("pipe.png"), std::nullopt));
    EXPECT_FALSE(ImageResourceValidator::source(folder.filePath("pipe.png"), png.size()));
}

TEST(ImageResourceValidatorThumbnail, FeaturePrintThumbnailIsBoundedAndKeepsSmallImages)
{
    const ImageSource large = ImageSource::data(test::encodedImage(QSize(3'000, 1'000), "jpeg"));
    EXPECT_EQ(ImageResourceValidator::featurePrintThumbnail(large).size(), QSize(2'048, 683));
    const ImageSource small = ImageSource::data(test::encodedImage(QSize(300, 200)));
    EXPECT_EQ(ImageResourceValidator::featurePrintThumbnail(small).size(), QSize(300, 200));
    EXPECT_TRUE(ImageResourceValidator::featurePrintThumbnail(ImageSource::data(test::pngDeclaring(4'000, 4'000))).isNull());
}

TEST(ImageResourceValidatorThumbnail, FileSwappedAfterTheGateIsNotDecoded)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("image.png");
    ASSERT_TRUE(test::writeFile(path, test::encodedImage(QSize(20, 10))));
    const std::optional<ImageSource> source = ImageResourceValidator::source(path, 10'000'000);
    ASSERT_TRUE(source);

    // A real image one pixel wider than the limit: it would decode, so only a second look at the
    // header keeps it out.
    const QByteArray tooWide = test::encodedImage(QSize(65'536, 1));
    ASSERT_TRUE(test::writeFile(path, tooWide));
    EXPECT_TRUE(ImageResourceValidator::featurePrintThumbnail(*source).isNull());
    EXPECT_TRUE(ImageResourceValidator::thumbnail(ImageSource::data(tooWide), 64).isNull());
}

QByteArray replaced(QByteArray bytes, qsizetype at, char value)
{
    bytes[at] = value;
    return bytes;
}

// A byte of the start-of-frame segment, counted from its marker, of a sequential or progressive file.
QByteArray withFrameByte(const QByteArray &jpeg, qsizetype offset, char value)
{
    return replaced(jpeg, test::startOfFrame(jpeg) + offset, value);
}

QByteArray jpegFrameByte(qsizetype offset, char value)
{
    return withFrameByte(test::encodedImage(QSize(16, 16), "jpeg"), offset, value);
}

// A table that only arithmetic coding reads, before the frame of a Huffman-coded file: the walk of
// the header passes it, and the decoder refuses it.
QByteArray jpegWithConditioningTable()
{
    const QByteArray jpeg = test::encodedImage(QSize(16, 16), "jpeg");
    return jpeg.left(2) + test::jpegSegment(0xCC, QByteArray("\x00\x10", 2)) + jpeg.mid(2);
}

// Metadata segments of the largest size before the frame, as camera files have a few of.
QByteArray jpegWithMetadata(int segments)
{
    const QByteArray jpeg = test::encodedImage(QSize(40, 30), "jpeg");
    const QByteArray segment = QByteArray("\xFF\xE1\xFF\xFF", 4) + QByteArray(65'533, 'm');
    return jpeg.left(2) + segment.repeated(segments) + jpeg.mid(2);
}

// The first scan rewritten to hold the first component alone, so that a sequential file is decoded
// in several scans.
QByteArray scannedByComponent(const QByteArray &jpeg)
{
    const qsizetype scan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype length = qFromBigEndian<quint16>(jpeg.constData() + scan + 2);
    const QByteArray oneComponent = QByteArray("\xFF\xDA\x00\x08\x01", 5) + jpeg.mid(scan + 5, 2) + QByteArray("\x00\x3F\x00", 3);
    return jpeg.left(scan) + oneComponent + jpeg.mid(scan + 2 + length);
}

QByteArray progressiveJpegAtThePixelLimit()
{
    return test::jpegDeclaring(12'247, 12'247, true);
}

// Comments of 16 MiB in all behind the last scan and past the prefix that the header is read
// from: skipped, not kept, they cost the decode no memory.
QByteArray progressiveJpegWithComments()
{
    const QByteArray jpeg = test::jpegDeclaring(1'000, 1'000, true);
    const QByteArray comment = test::jpegSegment(0xFE, QByteArray(65'533, 'c'));
    return jpeg.chopped(2) + comment.repeated(256) + jpeg.right(2);
}

// An ordinary photo's metadata: Exif saying it is turned a quarter, and an sRGB colour profile.
QByteArray jpegWithExifAndColourProfile()
{
    const QByteArray jpeg = test::encodedImage(QSize(60, 40), "jpeg");
    // A big-endian TIFF header and one directory entry: orientation (0x0112), a short, 6.
    const QByteArray exif = QByteArray("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
    const QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
    const QByteArray iccHeader = QByteArray("ICC_PROFILE\0\x01\x01", 14);
    return jpeg.left(2) + test::jpegSegment(0xE1, exif) + test::jpegSegment(0xE2, iccHeader + profile) + jpeg.mid(2);
}

// A 100 × 100 PNG header followed by a text chunk that declares 1 GiB and holds three bytes.
QByteArray pngDeclaringHugeText()
{
    const QByteArray png = test::blackPng({100, 100}, 8, 2, false);
    QByteArray chunk(4, 0);
    qToBigEndian(quint32(1) << 30, chunk.data());
    return png.left(33) + chunk + "tEXtabc";
}

// The image data split in two chunks, so that a cut in the second lies past what the check reads.
QByteArray pngInTwoDataChunks()
{
    const QByteArray png = test::blackPng({64, 64}, 8, 2, false);
    const qsizetype length = qFromBigEndian<quint32>(png.constData() + 33);
    const QByteArray data = png.mid(41, length);
    return png.left(33) + test::pngChunk("IDAT", data.left(length / 2)) + test::pngChunk("IDAT", data.mid(length / 2))
        + test::pngChunk("IEND", {});
}

QByteArray pngWithBadDataChecksum()
{
    const QByteArray png = test::encodedImage(QSize(64, 64));
    const qsizetype data = png.indexOf("IDAT") + 4;
    return replaced(png, data + 10, char(png[data + 10] ^ 0x55));
}

QByteArray webpWithColourProfile()
{
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 128));
    image.setColorSpace(QColorSpace::SRgb);
    return test::encode(image, "webp", 80);
}

// overBudget: safe, but its decode would take more memory than the budget, so it gets no thumbnail.
enum class Outcome { thumbnailed, refusedByCheck, refusedByLoader, overBudget };

QByteArray plainWebpOf12000Squared()
{
    return test::readFile(QStringLiteral(LUMERANT_TEST_DATA_DIR "/plain-12000x12000.webp"));
}

struct FixtureCase
{
    const char *name;
    QByteArray (*make)();
    Outcome outcome;
};

class ImageFixtureTest : public ::testing::TestWithParam<FixtureCase>
{
};

// Accepted means usable: what the check lets through decodes within the memory budget, at any
// size within the limits; only data corrupted past the header is left for the decoder to refuse.
TEST_P(ImageFixtureTest, AcceptedImagesDecode)
{
    const FixtureCase row = GetParam();
    const ImageSource source = ImageSource::data(row.make());
    ASSERT_FALSE(source.bytes().isEmpty());
    EXPECT_EQ(ImageResourceValidator::isSafe(source), row.outcome != Outcome::refusedByCheck);
    const QImage thumbnail = ImageResourceValidator::thumbnail(source, 256);
    EXPECT_EQ(thumbnail.isNull(), row.outcome != Outcome::thumbnailed);
    if (!thumbnail.isNull()) {
        EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()),
                  std::min(256, std::max(ImageResourceValidator::headerSize(source).width(),
                                         ImageResourceValidator::headerSize(source).height())));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ImageFixtureTest,
    ::testing::Values(
        FixtureCase{"HugeDeclaredTextChunk", pngDeclaringHugeText, Outcome::refusedByCheck},
        FixtureCase{"PngCutInItsFirstImageData", [] { return pngInTwoDataChunks().left(50); },
                    Outcome::refusedByCheck},
        FixtureCase{"PngCutInALaterImageData", [] { return pngInTwoDataChunks().chopped(20); },
                    Outcome::refusedByLoader},
        FixtureCase{"PngWithBadDataChecksum", pngWithBadDataChecksum, Outcome::refusedByLoader},
        FixtureCase{"PaletteImageWithoutPalette", [] { return test::blackPng({8, 8}, 8, 3, false); },
                    Outcome::refusedByCheck},
        FixtureCase{"PaletteAtSixteenBits", [] { return test::blackPng({8, 8}, 16, 3, false); }, Outcome::refusedByCheck},
        // A file of a few hundred kilobytes at most, whose decode would take gigabytes.
        FixtureCase{"Rgb16BitNearThePixelLimit", [] { return test::blackPng({12'247, 12'247}, 16, 2, false); },
                    Outcome::overBudget},
        FixtureCase{"Rgba16BitNearThePixelLimit", [] { return test::blackPng({12'247, 12'247}, 16, 6, false); },
                    Outcome::overBudget},
        FixtureCase{"InterlacedRgbaNearThePixelLimit", [] { return test::blackPng({12'247, 12'247}, 8, 6, true); },
                    Outcome::overBudget},
        FixtureCase{"PaletteOf12000Squared", [] { return test::blackPalettePng({12'000, 12'000}); }, Outcome::overBudget},
        FixtureCase{"WebpOf12000Squared", plainWebpOf12000Squared, Outcome::overBudget},
        // Within the budget: decoded at reduced size where the reader can, in full where it cannot.
        FixtureCase{"RgbaNearThePixelLimitScaledWhileDecoding", [] { return test::blackPng({12'247, 12'247}, 8, 6, false); },
                    Outcome::thumbnailed},
        FixtureCase{"PaletteOf7000Squared", [] { return test::blackPalettePng({7'000, 7'000}); }, Outcome::thumbnailed},
        FixtureCase{"WebpCut", [] { return test::encodedImage(QSize(64, 64), "webp").chopped(20); },
                    Outcome::refusedByCheck},
        FixtureCase{"WebpLossy", [] { return test::encodedImage(QSize(300, 200), "webp"); }, Outcome::thumbnailed},
        FixtureCase{"WebpLossless", [] { return test::encode(QImage(30, 20, QImage::Format_RGB32), "webp", 100); },
                    Outcome::thumbnailed},
        FixtureCase{"WebpExtended", webpWithColourProfile, Outcome::thumbnailed},
        FixtureCase{"LosslessJpeg", [] { return jpegFrameByte(1, char(0xC3)); }, Outcome::refusedByCheck},
        FixtureCase{"TwelveBitJpeg", [] { return jpegFrameByte(4, 12); }, Outcome::refusedByCheck},
        // Arithmetic coding is refused however little or much its data hold: 4.2 KB of them once
        // held a thumbnail's decode for seconds.
        FixtureCase{"ArithmeticJpegStarvedOfData", [] { return test::jpegOfStarvedArithmeticScan(11'264, 4'096); },
                    Outcome::refusedByCheck},
        FixtureCase{"ArithmeticProgressivePhoto",
                    [] { return test::transcodedJpeg(test::encodedImage(QSize(300, 200), "jpeg"), true, true); },
                    Outcome::refusedByCheck},
        FixtureCase{"ArithmeticConditioningInAHuffmanJpeg", jpegWithConditioningTable, Outcome::refusedByLoader},
        FixtureCase{"JpegWiderThanItsDecoderReads", [] { return test::jpegDeclaring(65'501, 10); },
                    Outcome::refusedByCheck},
        FixtureCase{"JpegAtThePixelLimit", [] { return test::jpegDeclaring(12'247, 12'247); }, Outcome::thumbnailed},
        FixtureCase{"ProgressiveJpeg", [] { return test::progressiveJpeg(QSize(300, 200)); }, Outcome::thumbnailed},
        // libjpeg holds every coefficient of a multi-scan file, 900 MB here, even for a thumbnail.
        FixtureCase{"ProgressiveJpegWithFullChromaAtThePixelLimit",
                    [] { return test::withFullChroma(progressiveJpegAtThePixelLimit()); }, Outcome::overBudget},
        FixtureCase{"JpegScannedByComponentAtThePixelLimit",
                    [] { return scannedByComponent(test::withFullChroma(test::jpegDeclaring(12'247, 12'247))); },
                    Outcome::overBudget},
        FixtureCase{"JpegWithLargeMetadata", [] { return jpegWithMetadata(3); }, Outcome::thumbnailed},
        FixtureCase{"JpegWithExifAndColourProfile", jpegWithExifAndColourProfile, Outcome::thumbnailed},
        FixtureCase{"ProgressiveJpegWithComments", progressiveJpegWithComments, Outcome::thumbnailed},
        FixtureCase{"JpegFrameBeyondTheReadPrefix", [] { return jpegWithMetadata(257); }, Outcome::refusedByCheck},
        FixtureCase{"OtherFormat", [] { return test::encodedImage(QSize(16, 16), "bmp"); }, Outcome::refusedByCheck}),
    [](const auto &row) { return std::string(row.param.name); });

struct CoefficientCase
{
    const char *name;
    QByteArray (*make)();
    qint64 bytes;
};

class JpegCoefficientTest : public ::testing::TestWithParam<CoefficientCase>
{
};

// Per component: its share of the image in 8 × 8 blocks of 2-byte coefficients, padded to whole
// sampling units. At 12,247 pixels a side, the luma takes 1,532 blocks each way (1,531 padded to
// an even count) and each halved chroma component 766.
constexpr qint64 halvedChromaAtThePixelLimit = (1'532 * 1'532 + 2 * 766 * 766) * 128;

TEST_P(JpegCoefficientTest, MultiScanFilesCountTheirCoefficientBuffer)
{
    const CoefficientCase row = GetParam();
    QBuffer buffer;
    buffer.setData(row.make());
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const std::optional<ImageHeader> header = ImageHeader::read(buffer);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->coefficientBufferBytes, row.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Jpeg, JpegCoefficientTest,
    ::testing::Values(
        CoefficientCase{"Sequential", [] { return test::jpegDeclaring(12'247, 12'247); }, 0},
        CoefficientCase{"SequentialGrey", [] { return test::encode(QImage(16, 16, QImage::Format_Grayscale8), "jpeg"); }, 0},
        CoefficientCase{"Progressive", progressiveJpegAtThePixelLimit, halvedChromaAtThePixelLimit},
        CoefficientCase{"ProgressiveWithFullChroma", [] { return test::withFullChroma(progressiveJpegAtThePixelLimit()); },
                        qint64(3) * 1'531 * 1'531 * 128},
        // 17 × 9 pixels: luma 3 × 2 blocks padded to 4 × 2, chroma 2 × 1 each.
        CoefficientCase{"ProgressivePaddedToSamplingUnits", [] { return test::jpegDeclaring(17, 9, true); }, (8 + 2 * 2) * 128},
        CoefficientCase{"SequentialScannedByComponent", [] { return scannedByComponent(test::jpegDeclaring(12'247, 12'247)); },
                        halvedChromaAtThePixelLimit},
        CoefficientCase{"SequentialWithoutAScan", [] { return test::jpegDeclaring(12'247, 12'247).left(200); },
                        halvedChromaAtThePixelLimit}),
    [](const auto &row) { return std::string(row.param.name); });

// Its pixels alone (324 MB) fit the budget; with the coefficient buffer (243 MB) they do not. A
// thumbnail needs the buffer and a few MB.
TEST(ImageResourceValidatorDecode, ProgressiveJpegCountsItsCoefficientsAtEverySize)
{
    const ImageSource progressive = ImageSource::data(test::jpegDeclaring(9'000, 9'000, true));
    EXPECT_TRUE(ImageResourceValidator::fullImage(progressive).isNull());
    EXPECT_EQ(ImageResourceValidator::thumbnail(progressive, 256).size(), QSize(256, 256));
}

// Raised as the application object was made, before any decode: no worker sets it while another
// thread reads an image.
TEST(ImageResourceValidatorStartUp, QtsAllocationLimitIsTheBudgetBeforeAnyDecode)
{
    EXPECT_EQ(qint64(QImageReader::allocationLimit()) * 1024 * 1024, ImageResourceValidator::decodeBudgetBytes);
}

// An awaited decode starts beside a thumbnail that holds its place to the end, as a PNG or WebP
// thumbnail does (Qt's readers cannot be stopped), and does not ask it to give way.
TEST(ImageResourceValidatorDecode, AwaitedDecodesStartBesideAThumbnailThatCannotGiveWay)
{
    const test::ScopedLargeDecodeBytes largeFromOneMiB(1024 * 1024);
    QImage opaque(600, 600, QImage::Format_RGB32);
    opaque.fill(Qt::darkCyan);
    struct Row
    {
        const char *name;
        ImageSource source;
        std::function<QImage(const ImageSource &)> decode;
        QSize size;
    };
    // Each needs more than 1 MiB: the 16-bit PNG and the WebP decode in full before they are scaled.
    const Row rows[] = {
        {"16-bit PNG in full", ImageSource::data(test::blackPng({1'024, 1'024}, 16, 6, false)),
         [](const ImageSource &source) { return ImageResourceValidator::fullImage(source).image(); }, {1'024, 1'024}},
        {"lossless WebP checked", ImageSource::data(test::encode(opaque, "webp", 100)),
         [](const ImageSource &source) { return ImageResourceValidator::featurePrintThumbnail(source); }, {600, 600}},
        {"16-bit PNG previewed", ImageSource::data(test::blackPng({1'024, 1'024}, 16, 6, false)),
         [](const ImageSource &source) {
             return ImageResourceValidator::thumbnail(source, 256, {}, DecodePriority::awaited);
         },
         {256, 256}},
        {"JPEG in full", ImageSource::data(test::progressiveJpeg({1'024, 768})),
         [](const ImageSource &source) { return ImageResourceValidator::fullImage(source).image(); }, {1'024, 768}},
    };
    const LargeDecodePermit::Lease thumbnail = LargeDecodePermit::process().acquire(DecodePriority::thumbnail, {});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.decode(row.source).size(), row.size); // never returns if it waits for the thumbnail
        EXPECT_FALSE(thumbnail.yielded());
        EXPECT_EQ(LargeDecodePermit::process().waiting(), 0);
    }
}

// With both places held, one by a thumbnail, an awaited decode asks the thumbnail for its place: a
// JPEG thumbnail stops, and still gets its picture once a place comes free again.
TEST(ImageResourceValidatorDecode, ThumbnailGivesItsPlaceToAnAwaitedDecodeAndStillDecodes)
{
    const test::ScopedLargeDecodeBytes largeFromOneMiB(1024 * 1024);
    const ImageSource photo = ImageSource::data(test::progressiveJpeg({4'000, 3'000}));
    // A 16-bit image decodes in full before it is scaled: 8 MiB here.
    const ImageSource awaited = ImageSource::data(test::blackPng({1'024, 1'024}, 16, 2, false));
    std::vector<LargeDecodePermit::Lease> before = test::holdEveryPlace();
    QImage thumbnail;
    std::thread thumbnailThread([&] { thumbnail = ImageResourceValidator::thumbnail(photo, 64); });
    test::untilWaitingForPermit(1);
    before.pop_back();
    test::untilWaitingForPermit(0); // the thumbnail holds the other place and decodes

    std::optional<DecodedImage> full = ImageResourceValidator::fullImage(awaited);
    EXPECT_EQ(full->image().size(), QSize(1'024, 1'024));
    full.reset();
    thumbnailThread.join();
    EXPECT_EQ(thumbnail.size(), QSize(64, 48));
}

// Qt refuses by default to allocate what this image needs in full (36,000,000 pixels).
QByteArray largeImage()
{
    return test::blackPng({6'000, 6'000}, 8, 0, false);
}

TEST(ImageResourceValidatorDecode, AtMostTwoLargeDecodesRunAtOnce)
{
    const ImageSource large = ImageSource::data(largeImage());
    std::optional<DecodedImage> held = ImageResourceValidator::fullImage(large);
    ASSERT_FALSE(held->isNull());
    EXPECT_EQ(held->image().size(), QSize(6'000, 6'000));
    std::optional<DecodedImage> alsoHeld = ImageResourceValidator::fullImage(large);
    ASSERT_FALSE(alsoHeld->isNull());

    // Small decodes go on meanwhile; a third large one waits until an image is let go.
    EXPECT_FALSE(ImageResourceValidator::thumbnail(ImageSource::data(test::encodedImage(QSize(40, 40))), 20).isNull());
    QSemaphore done;
    QImage third;
    QThreadPool::globalInstance()->start([&] {
        third = ImageResourceValidator::thumbnail(large, 100);
        done.release();
    });
    test::untilWaitingForPermit(1);
    EXPECT_EQ(done.available(), 0);
    held.reset();
    ASSERT_TRUE(done.tryAcquire(1, 60'000));
    EXPECT_EQ(third.size(), QSize(100, 100));
}

// No decode waits for one that needs the large-decode permit: not while another holds it, not while
// a third waits for it. Qt's process-wide allocation limit stays as it is across decodes.
TEST(ImageResourceValidatorDecode, DecodesThatNeedNoPermitNeverWaitForIt)
{
    const test::ScopedLargeDecodeBytes largeFromOneMiB(1024 * 1024);
    // A 16-bit image decodes in full before it is scaled: 8 MiB here.
    const ImageSource large = ImageSource::data(test::blackPng({1'024, 1'024}, 16, 2, false));
    std::optional<DecodedImage> held = ImageResourceValidator::fullImage(large);
    ASSERT_FALSE(held->isNull());
    std::optional<LargeDecodePermit::Lease> otherPlace = LargeDecodePermit::process().acquire(DecodePriority::awaited, {});
    const int limit = QImageReader::allocationLimit();

    QSemaphore waiterDone;
    QImage waiting;
    QThreadPool pool;
    pool.start([&] {
        waiting = ImageResourceValidator::thumbnail(large, 100);
        waiterDone.release();
    });
    QSemaphore smallDone;
    QImage png, jpeg;
    pool.start([&] {
        png = ImageResourceValidator::thumbnail(ImageSource::data(test::encodedImage(QSize(40, 40))), 20);
        jpeg = ImageResourceValidator::thumbnail(ImageSource::data(test::progressiveJpeg(QSize(300, 200))), 30);
        smallDone.release();
    });
    // Only a guard against hanging: small decodes that need no permit finish at once.
    ASSERT_TRUE(smallDone.tryAcquire(1, 60'000)) << "a small decode waited for the permit";
    EXPECT_EQ(png.size(), QSize(20, 20));
    EXPECT_EQ(jpeg.size(), QSize(30, 20));
    EXPECT_EQ(waiterDone.available(), 0) << "the large decode went on while the permit was held";

    held.reset();
    otherPlace.reset();
    ASSERT_TRUE(waiterDone.tryAcquire(1, 60'000));
    EXPECT_EQ(waiting.size(), QSize(100, 100));
    EXPECT_EQ(QImageReader::allocationLimit(), limit);
}

} // namespace
