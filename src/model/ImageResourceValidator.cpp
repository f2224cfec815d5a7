#include "model/ImageResourceValidator.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QCoreApplication>
#include <QImageReader>

#include "model/ImageHeader.h"
#include "model/JpegDecoder.h"

namespace lumerant {

namespace {

struct OpenedImage
{
    std::unique_ptr<QIODevice> device;
    ImageHeader header;
};

// Opens without blocking (a FIFO named like an image must not stall a worker) and accepts only
// regular files.
std::unique_ptr<QIODevice> openRegularFile(const QString &path, bool refuseLinks)
{
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (refuseLinks)
        flags |= O_NOFOLLOW;
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

std::unique_ptr<QIODevice> openDevice(const ImageSource &source, bool refuseLinks)
{
    if (source.isFile())
        return openRegularFile(source.path(), refuseLinks);
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(source.bytes());
    if (!buffer->open(QIODevice::ReadOnly))
        return nullptr;
    return buffer;
}

bool withinLimits(QSize size)
{
    const qint64 width = size.width();
    const qint64 height = size.height();
    return width >= 1 && width <= ImageResourceValidator::maximumSide && height >= 1
        && height <= ImageResourceValidator::maximumSide
        && width <= ImageResourceValidator::maximumPixels / height;
}

// The content decides the format: an extension says nothing about what a file holds.
std::optional<OpenedImage> openChecked(const ImageSource &source, bool refuseLinks)
{
    std::unique_ptr<QIODevice> device = openDevice(source, refuseLinks);
    if (!device)
        return std::nullopt;
    std::optional<ImageHeader> header = ImageHeader::read(*device);
    if (!header || !withinLimits(header->size) || !device->seek(0))
        return std::nullopt;
    return OpenedImage{std::move(device), *std::move(header)};
}

constexpr qint64 mebibyte = 1024 * 1024;

std::atomic<qint64> &largeDecodeSize()
{
    static std::atomic<qint64> bytes = 128 * mebibyte;
    return bytes;
}

// Qt's PNG and WebP readers refuse any image over Qt's process-wide allocation limit (128 MiB by
// default), less than the budget allows: it is raised to the budget once, as the application
// object is made on the main thread, before any worker or the render thread reads an image, and
// never changed per decode. A limit the user set with QT_IMAGEIO_MAXALLOC takes precedence in Qt,
// and caps every decode here, JPEGs included.
void raiseAllocationLimit()
{
    QImageReader::setAllocationLimit(int(ImageResourceValidator::decodeBudgetBytes / mebibyte));
}
Q_COREAPP_STARTUP_FUNCTION(raiseAllocationLimit)

qint64 budgetBytes()
{
    const qint64 limit = qint64(QImageReader::allocationLimit()) * mebibyte;
    return limit > 0 ? std::min(limit, ImageResourceValidator::decodeBudgetBytes) : ImageResourceValidator::decodeBudgetBytes;
}

QImage readWithQt(QIODevice &device, const QByteArray &format, QSize scaled, bool applyOrientation)
{
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    reader.setAutoTransform(applyOrientation);
    return reader.read();
}

// What a decode made, and whether its data ended before the image did (a JPEG's decoder says so;
// Qt's readers fail such files or keep quiet).
struct Pixels
{
    QImage image;
    bool endedEarly = false;
};

// From the device's start; a JPEG's decode ends early when `cancel` is cancelled.
Pixels readPixels(OpenedImage &opened, QSize scaled, bool applyOrientation, qint64 budget, const CancelToken &cancel)
{
    if (cancel.isCancelled() || !opened.device->seek(0))
        return {};
    if (opened.header.format == "jpeg") {
        const JpegDecoder::Request request{scaled, applyOrientation, budget, cancel};
        JpegDecoder::Result result = JpegDecoder::decode(*opened.device, request);
        return {std::move(result.image), result.endedEarly};
    }
    return {readWithQt(*opened.device, opened.header.format, scaled, applyOrientation)};
}

QSize scaledSize(QSize size, int maxPixelSize)
{
    const int longer = std::max(size.width(), size.height());
    if (maxPixelSize <= 0 || longer <= maxPixelSize)
        return {};
    // The scale applies before the orientation, so it is worked out on the stored size; the longer
    // side stays the longer side after a rotation.
    const double scale = double(maxPixelSize) / longer;
    const auto side = [scale](int length) { return std::max(1, int(std::lround(length * scale))); };
    return QSize(side(size.width()), side(size.height()));
}

} // namespace

const qint64 ImageResourceValidator::decodeBudgetBytes = qint64(LUMERANT_IMAGE_DECODE_BUDGET_MIB) * mebibyte;

ImageSource ImageSource::file(QString path)
{
    ImageSource source;
    source.m_isFile = true;
    source.m_path = std::move(path);
    return source;
}

ImageSource ImageSource::data(QByteArray bytes)
{
    ImageSource source;
    source.m_bytes = std::move(bytes);
    return source;
}

QSize ImageResourceValidator::headerSize(const ImageSource &source)
{
    std::unique_ptr<QIODevice> device = openDevice(source, source.m_refuseLinks);
    const std::optional<ImageHeader> header = device ? ImageHeader::read(*device) : std::nullopt;
    return header ? header->size : QSize();
}

bool ImageResourceValidator::isSafe(const ImageSource &source)
{
    return withinLimits(headerSize(source));
}

Result<ImageSource, AppError> ImageResourceValidator::source(const QByteArray &data, std::optional<qint64> maximumBytes)
{
    if (maximumBytes && data.size() > *maximumBytes)
        return AppError::responseTooLarge();
    ImageSource candidate = ImageSource::data(data);
    if (!isSafe(candidate))
        return AppError::invalidImage();
    return candidate;
}

std::optional<ImageSource> ImageResourceValidator::source(const QString &path, std::optional<qint64> maximumBytes)
{
    ImageSource candidate = ImageSource::file(path);
    if (maximumBytes) {
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            return std::nullopt;
        if (status.st_size < 0 || status.st_size > *maximumBytes)
            return std::nullopt;
        candidate.m_refuseLinks = true;
    }
    if (!isSafe(candidate))
        return std::nullopt;
    return candidate;
}

qint64 ImageResourceValidator::largeDecodeBytes()
{
    return largeDecodeSize().load();
}

void ImageResourceValidator::setLargeDecodeBytes(qint64 bytes)
{
    largeDecodeSize().store(bytes);
}

DecodedImage ImageResourceValidator::decode(const ImageSource &source, int maxPixelSize, bool applyOrientation,
                                            const CancelToken &cancel, DecodePriority priority)
{
    if (cancel.isCancelled())
        return {};
    // Each decode opens the source afresh and checks the header it is about to decode: a file
    // swapped after the gate must not be decoded.
    std::optional<OpenedImage> opened = openChecked(source, source.m_refuseLinks);
    if (!opened)
        return {};
    const QSize scaled = scaledSize(opened->header.size, maxPixelSize);
    const qint64 budget = budgetBytes();
    const qint64 peakBytes = opened->header.decodeBytes(scaled);
    if (peakBytes > budget)
        return {};
    if (opened->header.format == "jpeg" && ImageHeader::hasMoreVisibleJpegScans(*opened->device, JpegDecoder::maximumScans))
        return {};

    DecodedImage decoded;
    Pixels pixels;
    if (peakBytes <= largeDecodeBytes()) {
        pixels = readPixels(*opened, scaled, applyOrientation, budget, cancel);
    } else {
        LargeDecodePermit::Lease &lease = decoded.m_largeDecodePermit;
        lease = LargeDecodePermit::process().acquire(priority, cancel);
        // A thumbnail that gave its place to an awaited decode starts again in its turn.
        while (lease) {
            pixels = readPixels(*opened, scaled, applyOrientation, budget, lease.cancel());
            if (!pixels.image.isNull() || !lease.yielded())
                break;
            lease.waitForTurnAgain();
        }
    }
    if (pixels.image.isNull())
        return {};
    decoded.m_image = std::move(pixels.image);
    decoded.m_endedEarly = pixels.endedEarly;
    decoded.m_image.setDevicePixelRatio(1.0);
    decoded.m_format = opened->header.format;
    return decoded;
}

QImage ImageResourceValidator::thumbnail(const ImageSource &source, int maxPixelSize, const CancelToken &cancel,
                                         DecodePriority priority)
{
    if (maxPixelSize < 1)
        return {};
    return decode(source, maxPixelSize, true, cancel, priority).image();
}

QImage ImageResourceValidator::featurePrintThumbnail(const ImageSource &source, const CancelToken &cancel)
{
    return thumbnail(source, featurePrintMaximumSide, cancel, DecodePriority::awaited);
}

DecodedImage ImageResourceValidator::fullImage(const ImageSource &source)
{
    return decode(source, 0, false, {}, DecodePriority::awaited);
}

} // namespace lumerant
