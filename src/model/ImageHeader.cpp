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
    explicit Prefix(QIODevice &device)
        : m_device(device)
        , m_sourceSize(device.size())
        , m_end(std::min(m_sourceSize, ImageHeader::maximumPrefixBytes))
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

// Qt's JPEG reader decodes 8-bit baseline, extended and progressive frames with Huffman or
// arithmetic coding, in grey, colour or CMYK; lossless, hierarchical and 12-bit frames it cannot.
std::optional<ImageHeader> readJpegFrame(Prefix &in, qint64 position, uchar marker, int length)
{
    constexpr uchar decodable[] = {0xC0, 0xC1, 0xC2, 0xC9, 0xCA};
    if (std::find(std::begin(decodable), std::end(decodable), marker) == std::end(decodable))
        return std::nullopt;
    uchar frame[20];
    if (length > int(sizeof frame) || length < 8 || !in.read(position, frame, length))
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
    return header("jpeg", width, height);
}

std::optional<ImageHeader> readJpeg(Prefix &in)
{
    uchar bytes[2];
    if (!in.read(0, bytes, 2) || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return std::nullopt;
    for (qint64 position = 2;;) {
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
        // A scan, an end or a second start before any frame: there is no image to decode.
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || marker == 0xDA)
            return std::nullopt;
        if (!in.read(position, bytes, 2))
            return std::nullopt;
        const int length = qFromBigEndian<quint16>(bytes);
        if (length < 2 || position + length > in.sourceSize())
            return std::nullopt;
        if (isFrameMarker(marker))
            return readJpegFrame(in, position, marker, length);
        position += length;
    }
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

qint64 ImageHeader::decodeBytes(QSize scaledSize) const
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
