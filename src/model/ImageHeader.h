#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QSize>

namespace lumerant {

// What a PNG, JPEG or WebP file says about its first image, read from a bounded prefix with a few
// small reads: nothing the file declares makes this allocate or read more. Only files that the
// decoders read are described; anything else (other formats, lossless, 12-bit or arithmetic-coded
// JPEG, broken or truncated headers, a PNG whose chunks before its pixel data overrun the file)
// gives nothing.
struct ImageHeader
{
    // How far into a file the header walk may go: JPEG metadata segments and PNG chunks before the
    // image data must end within it.
    static constexpr qint64 maximumPrefixBytes = 16 * 1024 * 1024;

    QByteArray format; // Qt's reader name: "png", "jpeg" or "webp"
    QSize size;
    // Bytes per pixel of the largest buffer Qt's reader allocates for a full-size decode.
    int decodedBytesPerPixel = 4;
    // The PNG reader can scale 8-bit colour rows while decoding; every other PNG decodes in full.
    bool pngScalesWhileDecoding = false;
    // What libjpeg holds besides the pixels while it decodes a progressive JPEG, or a sequential one
    // whose first scan leaves components out, at any output size: 0 for every other image.
    qint64 coefficientBufferBytes = 0;

    // Reads from the device's start; the position afterwards is unspecified. What lies past the
    // first image's header is left to the decoder, which bounds its own work.
    static std::optional<ImageHeader> read(QIODevice &device);
    // Whether a walk of a JPEG's whole file along its segments' lengths meets more than `limit`
    // scans. A cheap first refusal of files of plainly too many scans, which the decoder would
    // otherwise take a scan of the whole image to refuse; it reads the whole file, and the decoder
    // still bounds what the walk cannot see.
    static bool hasMoreVisibleJpegScans(QIODevice &device, int limit);

    // The bytes a decode at `scaledSize` (invalid: full size) holds at its peak, as the header
    // tells it: the coefficient buffer, the reader's buffer, and where the reader cannot scale while
    // decoding, the full-size image, its premultiplied copy that smooth scaling makes, and the result.
    qint64 decodeBytes(QSize scaledSize) const;

    // CRC-32 as PNG chunks use it.
    static quint32 crc32(QByteArrayView bytes, quint32 crc = 0);

private:
    qint64 imageBytes(QSize scaledSize) const;
};

} // namespace lumerant
