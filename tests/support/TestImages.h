#pragma once

#include <vector>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace lumerant::test {

// Real image files and crafted headers for the image checks, scanning and thumbnails.

// A gradient image of the given size encoded in the format ("png", "jpeg", "webp").
QByteArray encodedImage(QSize size, const char *format = "png");
QByteArray encode(const QImage &image, const char *format, int quality = 90);
// The same gradient as a progressive JPEG.
QByteArray progressiveJpeg(QSize size);
// Soft gradients and sensor-like noise, as a photo has.
QImage photoLike(QSize size);
// Every pixel random: no encoder can make it much smaller than its pixels.
QImage noise(QSize size);
// A photo-like progressive JPEG (Qt's writer, quality 90, ten scans): soft gradients and sensor-like
// noise, about 0.4 bytes a pixel; in shades of grey when `grey`.
QByteArray progressivePhoto(QSize size, bool grey = false);

// A 300 × 200 JPEG, baseline or progressive, whole, without its end marker, or cut short in its
// data or between two scans (with an end marker after the cut or not), and whether its data end
// before its image does.
struct CutJpeg
{
    const char *name;
    QByteArray bytes;
    bool endsEarly;
};
std::vector<CutJpeg> cutJpegs();

// A small real PNG or JPEG whose header was rewritten to declare the given size; its pixel data
// still belong to a 16 × 16 image, so anything that tried to decode it at the declared size
// would fail. Dimensions of 0 give headers the decoders must refuse. The JPEG's chroma is halved
// both ways, as Qt writes it.
QByteArray pngDeclaring(quint32 width, quint32 height);
QByteArray jpegDeclaring(quint16 width, quint16 height, bool progressive = false);
// Where a sequential or progressive JPEG's start-of-frame marker lies; -1 without one.
qsizetype startOfFrame(const QByteArray &jpeg);
// The JPEG's header rewritten to sample every component at full resolution, as cameras' finest
// setting does; the pixel data are left as they are.
QByteArray withFullChroma(QByteArray jpeg);

// A JPEG marker segment: the marker, the length and the data (at most 65,533 bytes).
QByteArray jpegSegment(uchar marker, const QByteArray &data);
// A grey progressive JPEG made of `scans` scans: one of the DC values (all zero, so the image is a
// flat grey), then repeated scans of the AC band that end every block at once with runs of 32,767
// blocks in 15 bits each. A few dozen bytes a scan whatever the size, as small as the decoder's
// work for each scan is large.
QByteArray progressiveGreyJpeg(QSize size, int scans);
// A progressive JPEG of DC scans that hold no data at all (legal in arithmetic coding, whose
// decoder takes missing data as zeros and decodes every block; a Huffman decoder finds its data
// cut short and fills in zeros): grey or with every colour component at full resolution, with a
// restart interval in blocks (0: none) and its restart markers, or with them left out.
struct EmptyScans
{
    bool arithmetic = false;
    int components = 1;
    int restartInterval = 0;
    bool restartMarkers = true;
};
QByteArray jpegOfEmptyScans(QSize size, int scans, EmptyScans options = {});
// A grey progressive JPEG with a restart after every block, whose first scan holds its first block
// and then, where the next restart marker belongs, FF 02 with a length and empty scan headers, as
// many such "segments" as `hiddenScans` need: a walk of segments skips them as their content, while
// libjpeg resynchronises forward to the next real marker and reads each as a scan.
QByteArray jpegWithHiddenScans(QSize size, int hiddenScans);
// A small real JPEG with `count` empty segments of `marker` (an application segment or a comment)
// in front of its frame.
QByteArray jpegWithEmptySegments(uchar marker, int count);

// A PNG chunk: length, type, data and CRC.
QByteArray pngChunk(const char *type, const QByteArray &data);
// A black PNG of any size written as it streams (a few MB even at 150,000,000 pixels, made in a
// fraction of a second): colour type 0 (grey), 2 (RGB), 4 (grey and alpha) or 6 (RGBA) at the
// given bit depth, Adam7-interlaced or not.
QByteArray blackPng(QSize size, int bitDepth, int colourType, bool interlaced);
// The same as an 8-bit palette image with a one-colour palette.
QByteArray blackPalettePng(QSize size);

// Writes bytes to a file, creating or truncating it; false on failure.
bool writeFile(const QString &path, const QByteArray &bytes);
// A file's whole content; empty when it cannot be read.
QByteArray readFile(const QString &path);

} // namespace lumerant::test
