#include "model/ImageResourceValidator.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace lumerant {

namespace {

struct OpenedReader
{
    std::unique_ptr<QIODevice> device;
    std::unique_ptr<QImageReader> reader;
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

// A vector document has no pixel header: its size is known only after parsing all of it.
bool isVectorFormat(const QByteArray &format)
{
    return format == "svg" || format == "svgz";
}

std::optional<OpenedReader> openReader(const ImageSource &source, bool refuseLinks)
{
    OpenedReader opened;
    if (source.isFile()) {
        opened.device = openRegularFile(source.path(), refuseLinks);
        if (!opened.device)
            return std::nullopt;
    } else {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(source.bytes());
        if (!buffer->open(QIODevice::ReadOnly))
            return std::nullopt;
        opened.device = std::move(buffer);
    }
    // The content decides the format: an extension says nothing about what a file holds.
    opened.reader = std::make_unique<QImageReader>(opened.device.get());
    opened.reader->setDecideFormatFromContent(true);
    if (!opened.reader->canRead() || isVectorFormat(opened.reader->format()))
        return std::nullopt;
    return opened;
}

bool withinLimits(QSize size)
{
    const qint64 width = size.width();
    const qint64 height = size.height();
    return width >= 1 && width <= ImageResourceValidator::maximumSide && height >= 1
        && height <= ImageResourceValidator::maximumSide
        && width <= ImageResourceValidator::maximumPixels / height;
}

} // namespace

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
    auto opened = openReader(source, source.m_refuseLinks);
    return opened ? opened->reader->size() : QSize();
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

QImage ImageResourceValidator::thumbnail(const ImageSource &source, int maxPixelSize)
{
    if (maxPixelSize < 1)
        return {};
    auto opened = openReader(source, source.m_refuseLinks);
    if (!opened)
        return {};
    QImageReader &reader = *opened->reader;
    // Each step opens the file afresh, so the header this decode reads is checked again: a file
    // swapped after the gate must not be decoded.
    const QSize size = reader.size();
    if (!withinLimits(size))
        return {};
    const int longer = std::max(size.width(), size.height());
    if (longer > maxPixelSize) {
        // The scale applies before the orientation, so it is worked out on the stored size; the
        // longer side stays the longer side after a rotation.
        const double scale = double(maxPixelSize) / longer;
        const auto side = [scale](int length) {
            return std::max(1, int(std::lround(length * scale)));
        };
        reader.setScaledSize(QSize(side(size.width()), side(size.height())));
    }
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(1.0);
    return image;
}

QImage ImageResourceValidator::featurePrintThumbnail(const ImageSource &source)
{
    return thumbnail(source, featurePrintMaximumSide);
}

} // namespace lumerant
