#include <gtest/gtest.h>

#include <algorithm>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>

#include "model/JpegDecoder.h"
#include "support/JpegCoefficientImages.h"
#include "support/TestImages.h"

using namespace lumerant;

namespace {

constexpr qint64 mebibyte = 1024 * 1024;

JpegDecoder::Result decodeJpeg(const QByteArray &bytes, QSize scaledSize = {}, bool applyOrientation = false,
                           qint64 memoryBytes = 512 * mebibyte, const CancelToken &cancel = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return JpegDecoder::decode(buffer, {scaledSize, applyOrientation, memoryBytes, cancel});
}

QImage decodedByQt(const QByteArray &bytes, QSize scaledSize, bool applyOrientation)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    if (scaledSize.isValid())
        reader.setScaledSize(scaledSize);
    reader.setAutoTransform(applyOrientation);
    return reader.read();
}

// QImage's comparison passes over the unused byte of 32-bit RGB, which the rest of Qt takes as 0xff.
bool unusedBytesAreOpaque(const QImage &image)
{
    if (image.format() != QImage::Format_RGB32)
        return true;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        if (!std::all_of(line, line + image.width(), [](QRgb pixel) { return qAlpha(pixel) == 0xFF; }))
            return false;
    }
    return true;
}

QByteArray fixture(const char *name)
{
    return test::readFile(QStringLiteral(LUMERANT_TEST_DATA_DIR "/jpeg/") + QLatin1String(name));
}

// A non-square photo-like image whose orientation shows, written by Qt.
QImage landscape()
{
    QImage image(61, 37, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * x + y * 3) % 256, (y * 29) % 256));
    }
    return image;
}

QByteArray qtWritten(const QImage &image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QByteArray withSegmentsAfterStart(const QByteArray &jpeg, const QByteArray &segments)
{
    return jpeg.left(2) + segments + jpeg.mid(2);
}

// An Exif segment saying the image is stored turned: a little-endian TIFF header and one entry,
// the orientation (0x0112), a short.
QByteArray exifOrientation(int value)
{
    QByteArray exif("Exif\0\0II\x2A\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    exif += char(value);
    exif += QByteArray(7, '\0');
    return test::jpegSegment(0xE1, exif);
}

// A colour profile cut into three chunks, as encoders write profiles over one segment's size.
QByteArray profileInChunks()
{
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    const qsizetype third = profile.size() / 3 + 1;
    QByteArray segments;
    for (int chunk = 0; chunk < 3; ++chunk) {
        segments += test::jpegSegment(0xE2, QByteArray("ICC_PROFILE\0", 12) + char(chunk + 1) + char(3)
                                                + profile.mid(chunk * third, third));
    }
    return segments;
}

// The Exif orientation 6 planted where an offset of the next directory, 0xFFFFFFFA, would land
// were the Exif header (six bytes) added to it in 32 bits: at the segment's start.
QByteArray exifWithAWrappingOffset()
{
    QByteArray exif("Exif\0\0II\x2A\0\x08\0\0\0", 14);
    // The first directory: one entry that is no orientation, then the next directory's offset.
    exif += QByteArray("\x01\0\x0F\x01\x02\0\x01\0\0\0\0\0\0\0", 14) + QByteArray("\xFA\xFF\xFF\xFF", 4);
    // Read from the start, the entries lie every 12 bytes from byte 2: the fourth is at 38.
    exif += QByteArray(38 - exif.size(), '\0');
    exif += QByteArray("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12);
    return test::jpegSegment(0xE1, exif);
}

// The restart marker after the fifth interval written as RST1, as one flipped bit makes it.
QByteArray withMisnumberedRestartMarker(QByteArray jpeg)
{
    const qsizetype marker = jpeg.indexOf(QByteArray("\xFF\xD5", 2), jpeg.indexOf(QByteArray("\xFF\xDA", 2)));
    if (marker < 0)
        return {};
    jpeg[marker + 1] = char(0xD1);
    return jpeg;
}

struct PhotoCase
{
    const char *name;
    QByteArray (*make)();
};

class JpegPixelsTest : public ::testing::TestWithParam<PhotoCase>
{
};

// Real encoders' files decode to Qt's reader's pixels, formats, colour spaces and densities, at
// full size and scaled, with and without the Exif orientation applied.
TEST_P(JpegPixelsTest, MatchQtsReader)
{
    const QByteArray bytes = GetParam().make();
    ASSERT_FALSE(bytes.isEmpty());
    for (const bool orient : {false, true}) {
        for (const QSize size : {QSize(), QSize(37, 26), QSize(20, 29), QSize(9, 7)}) {
            const JpegDecoder::Result ours = decodeJpeg(bytes, size, orient);
            const QImage theirs = decodedByQt(bytes, size, orient);
            ASSERT_FALSE(theirs.isNull());
            EXPECT_EQ(ours.outcome, JpegDecoder::Outcome::decoded);
            EXPECT_EQ(ours.image.format(), theirs.format()) << size.width() << " oriented " << orient;
            EXPECT_EQ(ours.image, theirs) << size.width() << " oriented " << orient;
            EXPECT_TRUE(unusedBytesAreOpaque(ours.image));
            EXPECT_EQ(ours.image.colorSpace(), theirs.colorSpace());
            EXPECT_EQ(ours.image.dotsPerMeterX(), theirs.dotsPerMeterX());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Photos, JpegPixelsTest,
    ::testing::Values(
        PhotoCase{"QtBaseline", [] { return qtWritten(landscape()); }},
        PhotoCase{"QtProgressive", [] { return qtWritten(landscape(), true); }},
        PhotoCase{"QtGrey", [] { return qtWritten(landscape().convertToFormat(QImage::Format_Grayscale8)); }},
        PhotoCase{"QtWithColourProfile",
                  [] {
                      QImage image = landscape();
                      image.setColorSpace(QColorSpace::AdobeRgb);
                      return qtWritten(image);
                  }},
        PhotoCase{"ColourProfileInChunks", [] { return withSegmentsAfterStart(qtWritten(landscape()), profileInChunks()); }},
        PhotoCase{"Orientation2", [] { return withSegmentsAfterStart(qtWritten(landscape()), exifOrientation(2)); }},
        PhotoCase{"Orientation3", [] { return withSegmentsAfterStart(qtWritten(landscape()), exifOrientation(3)); }},
        PhotoCase{"Orientation4", [] { return withSegmentsAfterStart(qtWritten(landscape()), exifOrientation(4)); }},
        PhotoCase{"Orientation5", [] { return withSegmentsAfterStart(qtWritten(landscape()), exifOrientation(5)); }},
        PhotoCase{"Orientation6", [] { return withSegmentsAfterStart(qtWritten(landscape(), true), exifOrientation(6)); }},
        PhotoCase{"Orientation7", [] { return withSegmentsAfterStart(qtWritten(landscape()), exifOrientation(7)); }},
        PhotoCase{"Orientation8", [] { return withSegmentsAfterStart(qtWritten(landscape()), exifOrientation(8)); }},
        PhotoCase{"CjpegBaseline", [] { return fixture("cjpeg-baseline.jpg"); }},
        PhotoCase{"CjpegProgressive", [] { return fixture("cjpeg-progressive.jpg"); }},
        PhotoCase{"Cjpeg422RestartEveryBlock", [] { return fixture("cjpeg-422-restart-every-block.jpg"); }},
        PhotoCase{"Cjpeg440", [] { return fixture("cjpeg-440.jpg"); }},
        PhotoCase{"CjpegGreyProgressive", [] { return fixture("cjpeg-grey-progressive.jpg"); }},
        PhotoCase{"Jpegtran100Scans", [] { return fixture("jpegtran-100-scans.jpg"); }},
        PhotoCase{"PillowProgressive", [] { return fixture("pillow-progressive.jpg"); }},
        PhotoCase{"PillowCmyk", [] { return fixture("pillow-cmyk.jpg"); }},
        PhotoCase{"ImageMagickProgressive", [] { return fixture("imagemagick-progressive.jpg"); }},
        PhotoCase{"ImageMagickCmyk", [] { return fixture("imagemagick-cmyk.jpg"); }},
        PhotoCase{"ExifOffsetThatWouldWrap", [] { return withSegmentsAfterStart(qtWritten(landscape()), exifWithAWrappingOffset()); }},
        // A damaged photo: the decoder resynchronises past the misnumbered marker, as Qt's reader does.
        PhotoCase{"MisnumberedRestartMarker",
                  [] { return withMisnumberedRestartMarker(fixture("cjpeg-422-restart-every-block.jpg")); }},
        // A photo that ends early shows what decoded, as in Qt's reader.
        PhotoCase{"ProgressiveCutShort", [] { return fixture("cjpeg-progressive.jpg").chopped(600); }},
        PhotoCase{"RestartsCutShort", [] { return fixture("cjpeg-422-restart-every-block.jpg").chopped(900); }}),
    [](const auto &row) { return std::string(row.param.name); });

using DecodeOutcome = JpegDecoder::Outcome;

struct CraftedCase
{
    const char *name;
    QByteArray (*make)();
    DecodeOutcome outcome;
};

class JpegDecoderCraftedTest : public ::testing::TestWithParam<CraftedCase>
{
};

// Blocks of one grey scan at the given side, and how many scans of them the work budget holds.
qint64 greyBlocks(int side)
{
    return qint64((side + 7) / 8) * ((side + 7) / 8);
}

int scansWithinBudget(int side, int workPerBlock)
{
    return int(JpegDecoder::workBudget / (greyBlocks(side) * workPerBlock));
}

constexpr int huffmanSide = 4'096;

// An arithmetic conditioning table, which only arithmetic coding reads, in a Huffman-coded file:
// before its frame, or between two of its scans.
QByteArray withConditioningTable(bool betweenScans)
{
    const QByteArray jpeg = test::progressiveGreyJpeg({64, 64}, 3);
    const QByteArray table = test::jpegSegment(0xCC, QByteArray("\x00\x10", 2));
    const qsizetype at = betweenScans ? jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2)) : 2;
    return jpeg.left(at) + table + jpeg.mid(at);
}

// Empty Huffman-coded scans, as many as the budget holds by their blocks alone, with a restart every
// `interval` blocks, whose work tips the decode over the budget or not.
QByteArray emptyScansWithRestarts(int interval)
{
    return test::jpegOfEmptyScans({huffmanSide, huffmanSide}, scansWithinBudget(huffmanSide, JpegDecoder::blockWork),
                                  {.restartInterval = interval});
}

// The shortest restart interval whose restarts still fit the budget beside the blocks.
int shortestIntervalWithinBudget()
{
    const qint64 blocks = greyBlocks(huffmanSide);
    const qint64 scans = scansWithinBudget(huffmanSide, JpegDecoder::blockWork);
    int interval = 1;
    while (scans * (blocks * JpegDecoder::blockWork + blocks / interval * JpegDecoder::restartWork) > JpegDecoder::workBudget)
        ++interval;
    return interval;
}

// Where the first restart marker belongs, a restart marker of an interval just past (which
// libjpeg scans forward from to the next marker), and then scans behind a non-marker.
QByteArray scansHiddenBehindAMisnumberedRestartMarker()
{
    const QByteArray jpeg = test::jpegWithHiddenScans({64, 64}, 3);
    const qsizetype hidden = jpeg.indexOf(QByteArray("\xFF\x02", 2));
    return jpeg.left(hidden) + QByteArray("\xFF\xD7", 2) + jpeg.mid(hidden);
}

// Every restart marker four away from the one due: libjpeg resynchronises past each.
QByteArray everyRestartMarkerMisnumbered()
{
    QByteArray jpeg = test::jpegOfEmptyScans({64, 64}, 3, {.restartInterval = 1});
    for (qsizetype i = jpeg.indexOf(QByteArray("\xFF\xDA", 2)) + 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == char(0xFF) && (uchar(jpeg[i + 1]) & 0xF8) == 0xD0) // the scans hold no other 0xFF
            jpeg[i + 1] = char(jpeg[i + 1] ^ 4);
    }
    return jpeg;
}

QByteArray huffmanScans(int extra)
{
    return test::progressiveGreyJpeg({huffmanSide, huffmanSide}, scansWithinBudget(huffmanSide, JpegDecoder::blockWork) + extra);
}

// The decode ends where the file stops being one an encoder writes, where it is arithmetic-coded
// (before any scan is decoded), or where its work, scans or segments pass their limits; up to the
// limits it decodes.
TEST_P(JpegDecoderCraftedTest, EndsWhereItsLimitsOrItsDataSay)
{
    const CraftedCase row = GetParam();
    const JpegDecoder::Result result = decodeJpeg(row.make(), QSize(64, 64));
    EXPECT_EQ(result.outcome, row.outcome);
    EXPECT_EQ(result.image.isNull(), row.outcome != DecodeOutcome::decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Crafted, JpegDecoderCraftedTest,
    ::testing::Values(
        CraftedCase{"ScansHiddenBehindANonMarkerWhereARestartBelongs",
                    [] { return test::jpegWithHiddenScans({64, 64}, 3); }, DecodeOutcome::skippedData},
        CraftedCase{"ScansHiddenBehindAMisnumberedRestartMarker", scansHiddenBehindAMisnumberedRestartMarker,
                    DecodeOutcome::skippedData},
        CraftedCase{"EveryRestartMarkerMisnumbered", everyRestartMarkerMisnumbered, DecodeOutcome::decoded},
        CraftedCase{"RestartMarkersLeftOut",
                    [] { return test::jpegOfEmptyScans({64, 64}, 3, {.restartInterval = 1, .restartMarkers = false}); },
                    DecodeOutcome::skippedData},
        CraftedCase{"HuffmanScansWithoutData", [] { return test::jpegOfEmptyScans({64, 64}, 3); }, DecodeOutcome::decoded},
        CraftedCase{"AtTheScanLimit", [] { return test::progressiveGreyJpeg({64, 64}, JpegDecoder::maximumScans); },
                    DecodeOutcome::decoded},
        CraftedCase{"PastTheScanLimit", [] { return test::progressiveGreyJpeg({64, 64}, JpegDecoder::maximumScans + 1); },
                    DecodeOutcome::tooManyScans},
        CraftedCase{"HuffmanWorkAtTheBudget", [] { return huffmanScans(0); }, DecodeOutcome::decoded},
        CraftedCase{"HuffmanWorkPastTheBudget", [] { return huffmanScans(1); }, DecodeOutcome::overWorkBudget},
        CraftedCase{"RestartsAtTheBudget", [] { return emptyScansWithRestarts(shortestIntervalWithinBudget()); },
                    DecodeOutcome::decoded},
        CraftedCase{"RestartsPastTheBudget", [] { return emptyScansWithRestarts(shortestIntervalWithinBudget() - 1); },
                    DecodeOutcome::overWorkBudget},
        // 4.2 KB that held a thumbnail's decode for seconds: the frame is within the pixel limit.
        CraftedCase{"ArithmeticScanStarvedOfData", [] { return test::jpegOfStarvedArithmeticScan(11'264, 4'096); },
                    DecodeOutcome::arithmeticCoded},
        CraftedCase{"ArithmeticScansWithoutData",
                    [] { return test::jpegOfEmptyScans({1'024, 1'024}, 3, {.arithmetic = true, .restartInterval = 1}); },
                    DecodeOutcome::arithmeticCoded},
        CraftedCase{"ArithmeticSequentialPhoto", [] { return test::transcodedJpeg(fixture("cjpeg-baseline.jpg"), true, false); },
                    DecodeOutcome::arithmeticCoded},
        CraftedCase{"ArithmeticProgressivePhoto", [] { return fixture("cjpeg-arithmetic-progressive.jpg"); },
                    DecodeOutcome::arithmeticCoded},
        CraftedCase{"ConditioningTableBeforeTheFrame", [] { return withConditioningTable(false); },
                    DecodeOutcome::arithmeticCoded},
        CraftedCase{"ConditioningTableBetweenScans", [] { return withConditioningTable(true); },
                    DecodeOutcome::arithmeticCoded},
        CraftedCase{"ApplicationSegmentsAtTheLimit",
                    [] { return test::jpegWithEmptySegments(0xE1, JpegDecoder::maximumMetadataSegments); },
                    DecodeOutcome::decoded},
        CraftedCase{"ApplicationSegmentsPastTheLimit",
                    [] { return test::jpegWithEmptySegments(0xE1, JpegDecoder::maximumMetadataSegments + 1); },
                    DecodeOutcome::tooManySegments},
        CraftedCase{"CommentsPastTheLimit",
                    [] { return test::jpegWithEmptySegments(0xFE, JpegDecoder::maximumMetadataSegments + 1); },
                    DecodeOutcome::tooManySegments},
        CraftedCase{"NoJpeg", [] { return QByteArray("plain text"); }, DecodeOutcome::unreadable}),
    [](const auto &row) { return std::string(row.param.name); });

// libjpeg's coefficient buffer of a progressive file counts against the memory given, whatever the
// output size: 48 MiB at 4,096 pixels a side with the chroma halved.
TEST(JpegDecoderMemory, CoefficientBufferMustFitTheMemoryGiven)
{
    const QByteArray progressive = test::jpegDeclaring(4'096, 4'096, true);
    EXPECT_EQ(decodeJpeg(progressive, QSize(64, 64), false, 40 * mebibyte).outcome, DecodeOutcome::overMemoryBudget);
    EXPECT_EQ(decodeJpeg(progressive, QSize(64, 64), false, 64 * mebibyte).outcome, DecodeOutcome::decoded);
    // The pixels count too: a full-size sequential decode of 64 MiB.
    const QByteArray sequential = test::jpegDeclaring(4'096, 4'096);
    EXPECT_EQ(decodeJpeg(sequential, {}, false, 60 * mebibyte).outcome, DecodeOutcome::overMemoryBudget);
    EXPECT_EQ(decodeJpeg(sequential, QSize(512, 512), false, 60 * mebibyte).outcome, DecodeOutcome::decoded);
}

// What decoded is shown either way; the caller learns that the rest is made up, and only then: data
// that are complete without their end marker did not end early.
TEST(JpegDecoderEnd, SaysWhenTheDataEndBeforeTheImage)
{
    for (const test::CutJpeg &row : test::cutJpegs()) {
        SCOPED_TRACE(row.name);
        const JpegDecoder::Result result = decodeJpeg(row.bytes);
        EXPECT_EQ(result.outcome, DecodeOutcome::decoded);
        EXPECT_EQ(result.image.size(), QSize(300, 200));
        EXPECT_EQ(result.endedEarly, row.endsEarly);
    }
}

TEST(JpegDecoderCancel, CancelledDecodeEndsWithoutAnImage)
{
    const CancelToken cancel = CancelToken::create();
    cancel.cancel();
    const JpegDecoder::Result result = decodeJpeg(qtWritten(landscape(), true), {}, false, 512 * mebibyte, cancel);
    EXPECT_EQ(result.outcome, DecodeOutcome::cancelled);
    EXPECT_TRUE(result.image.isNull());
}

} // namespace
