#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QSize>

namespace lumerant {

// What a PNG, JPEG or WebP file says about its first image, read from a bounded prefix with a few
// small reads: nothing the file declares makes this allocate or read more. Only files that Qt's
// readers can decode are described; anything else (other formats, lossless or 12-bit JPEG, broken
// or truncated headers, a PNG whose chunks before its pixel data overrun the file) gives nothing.
struct ImageHeader
{
    // How far into a file the header walk may go: JPEG metadata segments and PNG chunks before the
    // image data must end within it.
    static constexpr qint64 maximumPrefixBytes = 16 * 1024 * 1024;
    // The most scans a JPEG may hold. The decoder reads every scan of a progressive file before its
    // first row, and one scan of a few dozen bytes can cover a million blocks; encoders write about
    // ten.
    static constexpr int maximumJpegScans = 200;
    // What the JPEG reader holds per byte of the comment, Exif and colour profile segments it keeps:
    // the segment itself, and for comments before the first scan their text in several copies.
    static constexpr int keptMetadataFactor = 6;

    QByteArray format; // Qt's reader name: "png", "jpeg" or "webp"
    QSize size;
    // Bytes per pixel of the largest buffer Qt's reader allocates for a full-size decode.
    int decodedBytesPerPixel = 4;
    // The PNG reader can scale 8-bit colour rows while decoding; every other PNG decodes in full.
    bool pngScalesWhileDecoding = false;
    // What libjpeg holds besides the pixels while it decodes a progressive JPEG, or a sequential one
    // whose first scan leaves components out, at any output size: 0 for every other image.
    qint64 coefficientBufferBytes = 0;
    // The bytes of the JPEG segments the reader keeps (comments, Exif, colour profiles) in the whole
    // file; counted by readWhole() only.
    qint64 keptMetadataBytes = 0;

    // Reads from the device's start; the position afterwards is unspecified.
    static std::optional<ImageHeader> read(QIODevice &device);
    // read(), and for a JPEG a walk over the segments of the whole file, as the decoder will meet
    // them: a file of more than maximumJpegScans scans gives nothing, and the metadata it keeps is
    // counted. Reads the whole file, so it belongs just before a decode.
    static std::optional<ImageHeader> readWhole(QIODevice &device);

    // The bytes a decode at `scaledSize` (invalid: full size) holds at its peak: the coefficient
    // buffer, the kept metadata, the reader's buffer, and where the reader cannot scale while
    // decoding, the full-size image, its premultiplied copy that smooth scaling makes, and the result.
    qint64 decodeBytes(QSize scaledSize) const;

    // CRC-32 as PNG chunks use it.
    static quint32 crc32(QByteArrayView bytes, quint32 crc = 0);

private:
    qint64 imageBytes(QSize scaledSize) const;
};

} // namespace lumerant
