#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>

#include "base/CancelToken.h"

namespace lumerant {

// JPEGs are decoded through libjpeg itself rather than Qt's reader, so that each decode bounds
// itself where it runs: a few kilobytes of crafted scan headers can ask the decoder for hours of
// work, and no walk of the file beforehand sees the file as the decoder does. The output matches
// Qt's reader pixel for pixel: the same library, settings, formats, scaling and Exif orientation.
class JpegDecoder
{
public:
    JpegDecoder() = delete;

    // The most scans a file may hold: encoders write about ten, the finest scan scripts about a
    // hundred, and every scan of a progressive file is read before its first row.
    static constexpr int maximumScans = 200;

    // The work one decode may do, counted as each scan starts, before its data is read: every
    // block the scan covers, and every restart. An arithmetic-coded block counts eight times: it
    // costs 4 to 12 times a Huffman-coded one in photos, and its decoder works through every block
    // even when the scan holds no data at all, which is legal there, so that a few bytes of scan
    // header ask for a photo's work. Calibrated by measurement on one core (bench/jpegbounds): a
    // progressive photo at the pixel limit with the usual ten scans comes to about 18,800,000, and
    // the most that crafted scans can make the decoder do within the budget takes about 0.4 s,
    // besides zeroing the coefficient buffer, which any progressive image of that size needs.
    static constexpr qint64 workBudget = 24'000'000;
    static constexpr int huffmanBlockWork = 1;
    static constexpr int arithmeticBlockWork = 8;
    static constexpr int restartWork = 1;

    // Application and comment segments are skipped, not kept, except the first Exif segment and the
    // colour profile's chunks before the first scan. Photos hold a few dozen at most; past this
    // many the file is refused, so that no file of empty segments keeps the decoder's marker loop
    // busy for seconds.
    static constexpr int maximumMetadataSegments = 1'000;

    enum class Outcome {
        decoded,
        // libjpeg refused the data, or an option it cannot meet.
        unreadable,
        tooManyScans,
        overWorkBudget,
        // The decode would need more memory than it was given.
        overMemoryBudget,
        // A marker other than a restart marker or the end of the image where a restart marker
        // belongs, which no encoder writes and past which the decoder would skip segments or make
        // up data. A misnumbered restart marker (a bit error) is resynchronised past, and a file
        // that merely ends early still decodes, as far as it goes.
        skippedData,
        tooManySegments,
        cancelled,
    };

    struct Request
    {
        // Decoded at least this large with the library's scaling, then smoothly scaled to it
        // exactly; invalid for the full size.
        QSize scaledSize;
        // The Exif orientation applied, as QImageReader's automatic transform does.
        bool applyOrientation = false;
        // The most the decode may hold at once: libjpeg's buffers, the pixels and the kept metadata.
        qint64 memoryBytes = 0;
        // Checked between rows and scans: a cancelled decode ends early.
        CancelToken cancel;
    };

    struct Result
    {
        QImage image;
        Outcome outcome = Outcome::unreadable;
    };

    // Reads from the device's current position; the position afterwards is unspecified.
    static Result decode(QIODevice &device, const Request &request);
};

} // namespace lumerant
