#include "model/ImageHeader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

#include <QtEndian>

namespace lumerant {

namespace {

// Reads small pieces at given offsets, never past the prefix or the source's end. Pieces come
// from a window read ahead in one go: a seek and a read of the device per JPEG segment would make
// a file of many tiny segments take seconds.
class Prefix
{
public:
    explicit Prefix(QIODevice &device, qint64 limit = ImageHeader::maximumPrefixBytes)
        : m_device(device)
        , m_sourceSize(device.size())
        , m_end(std::min(m_sourceSize, limit))
    {
    }

    qint64 sourceSize() const { return m_sourceSize; }
    qint64 end() const { return m_end; }

    bool read(qint64 position, uchar *out, qint64 length)
    {
        if (position < 0 || length > m_end - position || length > qint64(m_window.size()))
            return false;
        if (position < m_windowStart || position + length > m_windowStart + m_windowLength) {
            const qint64 wanted = std::min(qint64(m_window.size()), m_end - position);
            if (!m_device.seek(position))
                return false;
            m_windowStart = position;
            m_windowLength = std::max<qint64>(0, m_device.read(reinterpret_cast<char *>(m_window.data()), wanted));
            if (m_windowLength < length)
                return false;
        }
        std::memcpy(out, m_window.data() + (position - m_windowStart), size_t(length));
        return true;
    }

    // Where the next `byte` at or after `position` lies; -1 when none comes before the end.
    qint64 find(qint64 position, uchar byte)
    {
        uchar first;
        while (read(position, &first, 1)) {
            const uchar *from = m_window.data() + (position - m_windowStart);
            const size_t rest = size_t(m_windowStart + m_windowLength - position);
            const auto *hit = static_cast<const uchar *>(std::memchr(from, byte, rest));
            if (hit)
                return m_windowStart + (hit - m_window.data());
            position = m_windowStart + m_windowLength;
        }
        return -1;
    }

private:
    QIODevice &m_device;
    qint64 m_sourceSize;
    qint64 m_end;
    std::array<uchar, 16 * 1024> m_window;
    qint64 m_windowStart = 0;
    qint64 m_windowLength = 0;
};

bool isTag(const uchar *bytes, const char *tag)
{
    return std::memcmp(bytes, tag, 4) == 0;
}

ImageHeader header(const char *format, qint64 width, qint64 height)
{
    ImageHeader result;
    result.format = format;
    result.size = QSize(int(width), int(height));
    return result;
}

// The combinations of colour type and bit depth that PNG allows.
bool validPngDepth(int colourType, int bitDepth)
{
    switch (colourType) {
    case 0:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6:
        return bitDepth == 8 || bitDepth == 16;
    default:
        return false;
    }
}

// The chunks up to the first image data are walked too: the PNG reader allocates whatever length a
// text or profile chunk declares before it finds out that the file ends long before.
bool pngChunksReachImageData(Prefix &in, bool needsPalette)
{
    bool hasPalette = false;
    for (qint64 position = 33;;) {
        uchar chunk[8];
        if (!in.read(position, chunk, 8))
            return false;
        const quint32 length = qFromBigEndian<quint32>(chunk);
        if (length > 0x7FFF'FFFFu || position + 12 + qint64(length) > in.sourceSize())
            return false;
        if (!std::all_of(chunk + 4, chunk + 8, [](uchar c) { return std::isalpha(c); }))
            return false;
        if (isTag(chunk + 4, "IDAT"))
            return hasPalette || !needsPalette;
        if (isTag(chunk + 4, "PLTE"))
            hasPalette = true;
        else if (std::isupper(chunk[4])) // IHDR again, IEND or a critical chunk the reader does not know
            return false;
        position += 12 + qint64(length);
        if (position > in.end())
            return false;
    }
}

std::optional<ImageHeader> readPng(Prefix &in)
{
    uchar head[33];
    if (!in.read(0, head, sizeof head) || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0
        || qFromBigEndian<quint32>(head + 8) != 13 || !isTag(head + 12, "IHDR"))
        return std::nullopt;
    if (ImageHeader::crc32(QByteArrayView(head + 12, 17)) != qFromBigEndian<quint32>(head + 29))
        return std::nullopt;
    const quint32 width = qFromBigEndian<quint32>(head + 16);
    const quint32 height = qFromBigEndian<quint32>(head + 20);
    const int bitDepth = head[24];
    const int colourType = head[25];
    const int interlace = head[28];
    if (width > 0x7FFF'FFFFu || height > 0x7FFF'FFFFu || !validPngDepth(colourType, bitDepth) || head[26] != 0
        || head[27] != 0 || interlace > 1)
        return std::nullopt;
    if (!pngChunksReachImageData(in, colourType == 3))
        return std::nullopt;
    ImageHeader result = header("png", width, height);
    result.decodedBytesPerPixel = bitDepth == 16 ? 8 : 4;
    result.pngScalesWhileDecoding = bitDepth == 8 && colourType != 0 && colourType != 3 && interlace == 0;
    return result;
}

bool isFrameMarker(uchar marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

constexpr uchar startOfScan = 0xDA;

// A marker segment: `position` is that of its length field, which counts itself.
struct JpegSegment
{
    uchar marker;
    qint64 position;
    int length;
};

// The next segment from `position` (just past it afterwards), skipping the markers that stand
// alone; nothing at an end or start of image, a broken length or the end of the readable prefix.
std::optional<JpegSegment> nextSegment(Prefix &in, qint64 &position)
{
    uchar bytes[2];
    for (;;) {
        if (!in.read(position, bytes, 1) || bytes[0] != 0xFF)
            return std::nullopt;
        do {
            if (!in.read(++position, bytes, 1))
                return std::nullopt;
        } while (bytes[0] == 0xFF);
        const uchar marker = bytes[0];
        ++position;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || !in.read(position, bytes, 2))
            return std::nullopt;
        const int length = qFromBigEndian<quint16>(bytes);
        if (length < 2 || position + length > in.sourceSize())
            return std::nullopt;
        const JpegSegment segment{marker, position, length};
        position += length;
        return segment;
    }
}

std::optional<JpegSegment> nextFrameOrScan(Prefix &in, qint64 &position)
{
    std::optional<JpegSegment> segment = nextSegment(in, position);
    while (segment && segment->marker != startOfScan && !isFrameMarker(segment->marker))
        segment = nextSegment(in, position);
    return segment;
}

struct JpegFrame
{
    ImageHeader header;
    int components = 0;
};

// The whole-image buffer of 16-bit coefficients that libjpeg fills from every scan before it
// outputs a row, whatever the output size: per component, its share of the image in blocks of 8 × 8,
// padded to whole sampling units.
qint64 coefficientBytes(qint64 width, qint64 height, const uchar *sampling, int components)
{
    int maximumH = 1, maximumV = 1;
    for (int i = 0; i < components; ++i) {
        maximumH = std::max(maximumH, sampling[3 * i] >> 4);
        maximumV = std::max(maximumV, sampling[3 * i] & 0x0F);
    }
    const auto blocks = [](qint64 length, int factor, int maximum) {
        const qint64 inBlocks = (length * factor + 8 * maximum - 1) / (8 * maximum);
        return (inBlocks + factor - 1) / factor * factor;
    };
    qint64 total = 0;
    for (int i = 0; i < components; ++i)
        total += blocks(width, sampling[3 * i] >> 4, maximumH) * blocks(height, sampling[3 * i] & 0x0F, maximumV);
    return total * 64 * 2;
}

// 8-bit baseline, extended and progressive Huffman-coded frames, in grey, colour or CMYK. Lossless,
// hierarchical and 12-bit frames the JPEG decoder cannot read; arithmetic-coded ones it refuses
// (JpegDecoder::Outcome::arithmeticCoded).
std::optional<JpegFrame> readJpegFrame(Prefix &in, const JpegSegment &segment)
{
    constexpr uchar decodable[] = {0xC0, 0xC1, 0xC2};
    if (std::find(std::begin(decodable), std::end(decodable), segment.marker) == std::end(decodable))
        return std::nullopt;
    uchar frame[20];
    const int length = segment.length;
    if (length > int(sizeof frame) || length < 8 || !in.read(segment.position, frame, length))
        return std::nullopt;
    const int precision = frame[2];
    const int height = qFromBigEndian<quint16>(frame + 3);
    const int width = qFromBigEndian<quint16>(frame + 5);
    const int components = frame[7];
    constexpr int libraryMaximumSide = 65'500;
    if (precision != 8 || height < 1 || width < 1 || height > libraryMaximumSide || width > libraryMaximumSide
        || (components != 1 && components != 3 && components != 4) || length != 8 + 3 * components)
        return std::nullopt;
    int maximumH = 1, maximumV = 1, blocks = 0;
    for (int i = 0; i < components; ++i) {
        const int h = frame[9 + 3 * i] >> 4;
        const int v = frame[9 + 3 * i] & 0x0F;
        if (h < 1 || h > 4 || v < 1 || v > 4 || frame[10 + 3 * i] > 3)
            return std::nullopt;
        maximumH = std::max(maximumH, h);
        maximumV = std::max(maximumV, v);
        blocks += h * v;
    }
    // The decoder upsamples only by whole factors and fits at most ten blocks in one unit.
    for (int i = 0; i < components; ++i) {
        if (maximumH % (frame[9 + 3 * i] >> 4) != 0 || maximumV % (frame[9 + 3 * i] & 0x0F) != 0)
            return std::nullopt;
    }
    if (components > 1 && blocks > 10)
        return std::nullopt;
    JpegFrame result{header("jpeg", width, height), components};
    result.header.coefficientBufferBytes = coefficientBytes(width, height, frame + 9, components);
    return result;
}

std::optional<ImageHeader> readJpeg(Prefix &in)
{
    uchar bytes[2];
    if (!in.read(0, bytes, 2) || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return std::nullopt;
    qint64 position = 2;
    // A scan, an end or a second start before any frame: there is no image to decode.
    const std::optional<JpegSegment> frameSegment = nextFrameOrScan(in, position);
    if (!frameSegment || frameSegment->marker == startOfScan)
        return std::nullopt;
    std::optional<JpegFrame> frame = readJpegFrame(in, *frameSegment);
    if (!frame)
        return std::nullopt;
    if (frameSegment->marker == 0xC2) // progressive
        return frame->header;
    // A sequential file decodes in one pass, without the buffer, when its first scan holds every
    // component; a first scan that is out of reach or broken keeps the buffer counted.
    const std::optional<JpegSegment> scan = nextFrameOrScan(in, position);
    if (scan && scan->marker == startOfScan && scan->length >= 3 && in.read(scan->position + 2, bytes, 1)
        && bytes[0] == frame->components)
        frame->header.coefficientBufferBytes = 0;
    return frame->header;
}

// The next marker at or after `position`, which is just past it afterwards; nothing at the end. What
// is no marker is passed by: stray bytes and a scan's coded data, stuffed zeros included, and the
// fill bytes before a marker.
std::optional<uchar> nextMarker(Prefix &in, qint64 &position)
{
    for (;;) {
        position = in.find(position, 0xFF);
        if (position < 0)
            return std::nullopt;
        uchar marker = 0xFF;
        while (marker == 0xFF) {
            if (!in.read(++position, &marker, 1))
                return std::nullopt;
        }
        ++position;
        if (marker != 0x00)
            return marker;
    }
}

// The scans a walk along the segments' lengths meets, to the end marker or the last byte; it stops
// counting past `limit`. The decoder may meet more (it resynchronises past data a walk takes for a
// segment), never fewer.
int countVisibleScans(Prefix &in, int limit)
{
    int scans = 0;
    qint64 position = 2;
    while (const std::optional<uchar> marker = nextMarker(in, position)) {
        if (*marker == 0xD8 || *marker == 0xD9) // a second start is the decoder's error; the end ends it
            break;
        if (*marker == 0x01 || (*marker >= 0xD0 && *marker <= 0xD7))
            continue; // markers without a length
        uchar bytes[2];
        if (!in.read(position, bytes, 2))
            break;
        if (*marker == startOfScan && ++scans > limit)
            break;
        position += std::max(qFromBigEndian<quint16>(bytes), quint16(2));
    }
    return scans;
}

quint32 littleEndian24(const uchar *bytes)
{
    return bytes[0] | (quint32(bytes[1]) << 8) | (quint32(bytes[2]) << 16);
}

// The first chunk says the size: the canvas of an extended file, or the one lossy or lossless image.
std::optional<ImageHeader> readWebp(Prefix &in)
{
    uchar head[20];
    if (!in.read(0, head, sizeof head) || !isTag(head, "RIFF") || !isTag(head + 8, "WEBP"))
        return std::nullopt;
    const qint64 riffEnd = 8 + qint64(qFromLittleEndian<quint32>(head + 4));
    const qint64 chunkSize = qFromLittleEndian<quint32>(head + 16);
    // The whole file is read before decoding: a RIFF that ends past the data is truncated.
    if (riffEnd > in.sourceSize() || 20 + chunkSize > riffEnd)
        return std::nullopt;
    uchar chunk[10];
    if (isTag(head + 12, "VP8X")) {
        if (chunkSize < 10 || !in.read(20, chunk, 10))
            return std::nullopt;
        return header("webp", qint64(littleEndian24(chunk + 4)) + 1, qint64(littleEndian24(chunk + 7)) + 1);
    }
    if (isTag(head + 12, "VP8 ")) {
        if (chunkSize < 10 || !in.read(20, chunk, 10))
            return std::nullopt;
        const quint32 tag = littleEndian24(chunk);
        const bool keyFrame = (tag & 1) == 0;
        const bool shown = (tag >> 4) & 1;
        if (!keyFrame || ((tag >> 1) & 7) > 3 || !shown || (tag >> 5) >= chunkSize
            || std::memcmp(chunk + 3, "\x9D\x01\x2A", 3) != 0)
            return std::nullopt;
        const int width = qFromLittleEndian<quint16>(chunk + 6) & 0x3FFF;
        const int height = qFromLittleEndian<quint16>(chunk + 8) & 0x3FFF;
        if (width < 1 || height < 1)
            return std::nullopt;
        return header("webp", width, height);
    }
    if (isTag(head + 12, "VP8L")) {
        if (chunkSize < 5 || !in.read(20, chunk, 5) || chunk[0] != 0x2F)
            return std::nullopt;
        const quint32 bits = qFromLittleEndian<quint32>(chunk + 1);
        if ((bits >> 29) != 0)
            return std::nullopt;
        return header("webp", qint64(bits & 0x3FFF) + 1, qint64((bits >> 14) & 0x3FFF) + 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<ImageHeader> ImageHeader::read(QIODevice &device)
{
    Prefix in(device);
    uchar magic[4];
    if (!in.read(0, magic, sizeof magic))
        return std::nullopt;
    if (magic[0] == 0x89 && magic[1] == 'P')
        return readPng(in);
    if (magic[0] == 0xFF && magic[1] == 0xD8)
        return readJpeg(in);
    if (isTag(magic, "RIFF"))
        return readWebp(in);
    return std::nullopt;
}

bool ImageHeader::hasMoreVisibleJpegScans(QIODevice &device, int limit)
{
    Prefix whole(device, device.size());
    return countVisibleScans(whole, limit) > limit;
}

qint64 ImageHeader::decodeBytes(QSize scaledSize) const
{
    return coefficientBufferBytes + imageBytes(scaledSize);
}

qint64 ImageHeader::imageBytes(QSize scaledSize) const
{
    const qint64 width = size.width();
    const qint64 height = size.height();
    if (!scaledSize.isValid() || scaledSize == size)
        return width * height * decodedBytesPerPixel;
    if (format == "jpeg") {
        // The JPEG reader lets the library scale by n/8 to at least the wanted size, then scales
        // the rest of the way.
        const double factor = std::min(double(width) / scaledSize.width(), double(height) / scaledSize.height());
        const qint64 eighths = std::clamp(qint64(std::ceil(8 / factor)), qint64(1), qint64(8));
        return ((width * eighths + 7) / 8) * ((height * eighths + 7) / 8) * 4;
    }
    const qint64 result = qint64(scaledSize.width()) * scaledSize.height() * 4;
    if (pngScalesWhileDecoding)
        return result;
    return width * height * decodedBytesPerPixel * 2 + result;
}

quint32 ImageHeader::crc32(QByteArrayView bytes, quint32 crc)
{
    crc = ~crc;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB8'8320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace lumerant
