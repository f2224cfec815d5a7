#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "base/CancelToken.h"
#include "base/Result.h"
#include "model/AppError.h"
#include "model/LargeDecodePermit.h"

namespace lumerant {

// An image to be checked or thumbnailed: a file or bytes in memory. Opening it reads nothing;
// every check opens a fresh reader, and no decoded pixels are kept between calls.
class ImageSource
{
public:
    static ImageSource file(QString path);
    static ImageSource data(QByteArray bytes);

    bool isFile() const { return m_isFile; }
    const QString &path() const { return m_path; }
    const QByteArray &bytes() const { return m_bytes; }

private:
    friend class ImageResourceValidator;
    ImageSource() = default;

    bool m_isFile = false;
    // Set for files that passed the capped check, so that a link planted later is not followed.
    bool m_refuseLinks = false;
    QString m_path;
    QByteArray m_bytes;
};

// Pixels decoded from a source that passed the checks. A decode that needs more memory than
// ImageResourceValidator::largeDecodeBytes() holds a place of the large-decode permit of the process
// for as long as this value lives, so that no more than two such images are held at once: keep it
// only while the pixels are needed.
class DecodedImage
{
public:
    bool isNull() const { return m_image.isNull(); }
    const QImage &image() const { return m_image; }
    // Qt's name of the format the bytes are in: "png", "jpeg" or "webp".
    const QByteArray &format() const { return m_format; }
    // The JPEG's data ended before its image did: the image shows what decoded, the rest grey.
    bool endedEarly() const { return m_endedEarly; }

private:
    friend class ImageResourceValidator;

    QImage m_image;
    QByteArray m_format;
    bool m_endedEarly = false;
    LargeDecodePermit::Lease m_largeDecodePermit;
};

// The one gate that images pass before they are decoded, uploaded or compared. Safety is decided
// from the first image's header alone; nothing here decodes full-size pixels.
class ImageResourceValidator
{
public:
    ImageResourceValidator() = delete;

    static constexpr qint64 maximumSide = 65'535;
    static constexpr qint64 maximumPixels = 150'000'000;
    static constexpr int featurePrintMaximumSide = 2'048;
    // The most one decode may allocate at its peak (a build setting): a file of a few hundred
    // kilobytes can declare an image that takes gigabytes to decode.
    static const qint64 decodeBudgetBytes;

    // A PNG, JPEG or WebP file that can be decoded, whose first image's header declares 1 to 65,535
    // pixels on each side and at most 150,000,000 pixels in all. Reads a bounded prefix, whatever
    // the source declares; what lies beyond is the decoder's to bound.
    static bool isSafe(const ImageSource &source);
    // The pixel size the header declares, before any orientation is applied; invalid when unreadable.
    static QSize headerSize(const ImageSource &source);

    // Bytes received from elsewhere: responseTooLarge over the cap (exactly the cap passes),
    // invalidImage when they are no safe image.
    static Result<ImageSource, AppError> source(const QByteArray &data, std::optional<qint64> maximumBytes);
    // A file: with a cap, only a regular file that is no symbolic link and within the cap. Any
    // problem gives nothing.
    static std::optional<ImageSource> source(const QString &path, std::optional<qint64> maximumBytes);

    // The first image, orientation applied, decoded at no more than maxPixelSize on its longer side
    // (smaller images keep their size); null when it cannot be made, its header fails isSafe's
    // limits, or the decode would take more memory than the budget or, for a JPEG, more work than
    // JpegDecoder allows. The byte cap and link checks are the gate's: pass sources that came
    // through it. A cancelled token ends the work early, a JPEG's mid-decode, with a null image: a
    // thumbnail nobody will show is not worth its decode. `priority` says who waits for it: a
    // preview or the account picture is awaited.
    static QImage thumbnail(const ImageSource &source, int maxPixelSize, const CancelToken &cancel = {},
                            DecodePriority priority = DecodePriority::thumbnail);
    // For the consistency check: awaited.
    static QImage featurePrintThumbnail(const ImageSource &source, const CancelToken &cancel = {});
    // The first image at full size, orientation as stored; null like thumbnail(). Awaited.
    static DecodedImage fullImage(const ImageSource &source);

    // Decodes that need more memory than this at their peak (by default 128 MiB, what Qt's readers
    // allow one image by default) first take a place of the large-decode permit of the process
    // (LargeDecodePermit::process(): one thumbnail and one awaited decode, or two awaited ones);
    // the others never wait for it. Tests lower it to make small images large.
    static qint64 largeDecodeBytes();
    static void setLargeDecodeBytes(qint64 bytes);

private:
    // maxPixelSize 0 keeps the full size. No lock is held across a decode: each carries its own
    // memory limit.
    static DecodedImage decode(const ImageSource &source, int maxPixelSize, bool applyOrientation,
                               const CancelToken &cancel, DecodePriority priority);
};

} // namespace lumerant
