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

    // The work one decode may do, in units of about what the cheapest block costs: what a scan
    // covers is counted as it starts, before its data is read, every block and every restart. A
    // Huffman-coded symbol takes at least a bit, and a byte of them about what reading it does (25 MB
    // of the largest coefficients in 0.2 s): the size caps bound those. Calibrated by measurement
    // on one core (bench/jpegbounds): a progressive photo at the pixel limit with the usual ten
    // scans covers about 18,800,000 units, and within the budget no crafted file takes longer than
    // a genuine 24 MP progressive photo, besides zeroing the coefficient buffer that any progressive
    // image of its size needs.
    static constexpr qint64 workBudget = 24'000'000;
    static constexpr int blockWork = 1;
    static constexpr int restartWork = 1;

    // Application segments and comments pass through the decoder's own reader: skipped, not kept,
    // except the first Exif segment and the colour profile's chunks before the first scan. Photos
    // hold a few dozen at most; past this many the file is refused, so that no file of empty
    // segments keeps that reader busy for seconds. Those libjpeg reads itself (JFIF's APP0, Adobe's
    // APP14, quantisation and Huffman tables, restart intervals) are not counted: it reads them in
    // time linear in their bytes (6,000,000 empty ones, 24 MB, in about 0.15 s), which the size caps
    // bound.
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
        // Arithmetic coding, refused before any scan is decoded, as web browsers refuse it: its
        // decoder goes on decoding every block after the data run out, some 2,000 decisions a block
        // of large coefficients, so that a few kilobytes buy seconds that nothing read foresees.
        // Cameras, phones and the backend write Huffman-coded files.
        arithmeticCoded,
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
        // The data ended before the image did: a scan's data before its blocks (libjpeg's premature
        // end of a data segment), or the scans before every coefficient of every component was
        // delivered in full, as a file cut between two scans does. What is missing is grey. A file
        // whose data are complete and only the end marker is missing did not end early.
        bool endedEarly = false;
    };

    // Reads from the device's current position; the position afterwards is unspecified.
    static Result decode(QIODevice &device, const Request &request);
};

} // namespace lumerant
