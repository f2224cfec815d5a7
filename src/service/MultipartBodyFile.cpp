/*
 * Writes an edit request's multipart/form-data body to a new temporary file. write creates the
 * file exclusively, then writeBody emits the text fields. Each image is checked by path, named and
 * typed from its extension, and copied in chunks by BodyWriter against per-image and total byte
 * limits. The closing boundary comes last. Any error returns early, and the TemporaryFileRemover
 * deletes the partial file; only a complete body is released to the caller.
 */
#include "service/MultipartBodyFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "model/ImageResourceValidator.h"
#include "model/UploadBodyFileName.h"

namespace lumerant {

namespace {

ServiceError systemError(const QString &what, int error)
{
    // Example: "<path>: No such file or directory", with the system's text for errno.
    return ServiceError::other(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error))));
}

ServiceError fileError(const QFile &file)
{
    return ServiceError::other(file.errorString());
}

QString mediaType(const QString &extension)
{
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    // writeBody lets only jpg, jpeg, png and webp through, so both jpg and jpeg arrive here.
    return QStringLiteral("image/jpeg");
}

// Writes the body; every failure is returned, and the caller removes the file.
class BodyWriter
{
public:
    BodyWriter(QFile &file, QByteArray boundary) : m_file(file), m_boundary(std::move(boundary)) {}

    std::optional<ServiceError> field(const QString &name, const QString &value)
    {
        // Example part: "--<boundary>\r\nContent-Disposition: form-data;
        // name=\"model\"\r\n\r\n<value>\r\n".
        return put("--" + m_boundary + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n"
                   + value.toUtf8() + "\r\n");
    }

    // Returns the number of image bytes copied.
    Result<qint64, ServiceError> image(const QString &path, const QString &fileName, const QString &type)
    {
        if (auto failed = put("--" + m_boundary + "\r\nContent-Disposition: form-data; name=\"image[]\"; filename=\""
                              + fileName.toUtf8() + "\"\r\nContent-Type: " + type.toUtf8() + "\r\n\r\n"))
            return *failed;
        // The checks ran on the path; what is opened now may have been swapped since. No symbolic
        // link is followed, and the open does not block, so that a pipe put in its place cannot
        // hang a pool thread; only a regular file is copied.
        const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (descriptor < 0)
            return errno == ELOOP ? ServiceError(AppError::invalidImage()) : systemError(path, errno);
        struct stat status {};
        if (::fstat(descriptor, &status) != 0) {
            // errno is saved before close() can overwrite it.
            const int error = errno;
            ::close(descriptor);
            return systemError(path, error);
        }
        if (!S_ISREG(status.st_mode)) {
            ::close(descriptor);
            return ServiceError(AppError::invalidImage());
        }
        QFile source;
        // With AutoCloseHandle the QFile owns the descriptor from here on and closes it on every
        // later return.
        if (!source.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(descriptor);
            return fileError(source);
        }
        qint64 copied = 0;
        for (;;) {
            // At most 1 MiB is held in memory at a time, whatever the file's size.
            const QByteArray chunk = source.read(MultipartBodyFile::copyChunkBytes);
            if (chunk.isEmpty()) {
                // An empty read is either end of file or a read error; the device's error state
                // tells them apart.
                if (source.error() != QFileDevice::NoError)
                    return fileError(source);
                break;
            }
            // Checked before writing, so a file that grew after checkImage is still refused.
            // Example: a 25,100,000-byte file has 24,117,248 bytes copied after 23 chunks; the
            // 24th chunk of 982,752 bytes would reach 25,100,000, which exceeds 25,000,000, so the
            // image is refused.
            if (copied + chunk.size() > MultipartBodyFile::maximumImageBytes)
                return ServiceError(AppError::imageTooLarge());
            if (auto failed = put(chunk))
                return *failed;
            copied += chunk.size();
        }
        if (auto failed = put("\r\n"))
            return *failed;
        return copied;
    }

    std::optional<ServiceError> finish() { return put("--" + m_boundary + "--\r\n"); }

private:
    std::optional<ServiceError> put(const QByteArray &bytes)
    {
        // A short write counts as a failure and reports QFile's error text.
        if (m_file.write(bytes) != bytes.size())
            return fileError(m_file);
        return std::nullopt;
    }

    QFile &m_file;
    QByteArray m_boundary;
};

// The checks an image passes before any of its bytes are copied.
std::optional<ServiceError> checkImage(const QString &path)
{
    struct stat status {};
    // lstat examines a link itself rather than its target, so a symbolic link is refused here.
    // BodyWriter::image checks the opened descriptor again.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return systemError(path, errno);
    if (S_ISLNK(status.st_mode) || !S_ISREG(status.st_mode))
        return ServiceError(AppError::invalidImage());
    if (!ImageResourceValidator::isSafe(ImageSource::file(path)))
        return ServiceError(AppError::invalidImage());
    // This size holds only at check time; the copy loop enforces the limit again.
    if (status.st_size > MultipartBodyFile::maximumImageBytes)
        return ServiceError(AppError::imageTooLarge());
    return std::nullopt;
}

std::optional<ServiceError> writeBody(QFile &file, const QByteArray &boundary, const QList<std::pair<QString, QString>> &fields,
                                      const QStringList &images, const QString &primaryName)
{
    BodyWriter writer(file, boundary);
    for (const auto &[name, value] : fields) {
        if (auto failed = writer.field(name, value))
            return failed;
    }
    qint64 total = 0;
    for (qsizetype index = 0; index < images.size(); ++index) {
        const QString &path = images.at(index);
        if (auto failed = checkImage(path))
            return failed;
        // The suffix is lower-cased first, so "PHOTO.JPG" is accepted as "jpg".
        const QString extension = QFileInfo(path).suffix().toLower();
        static const QStringList accepted{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")};
        if (!accepted.contains(extension))
            return ServiceError(AppError::invalidImage());
        // Example: three images give parts named "<primaryName>.<ext>",
        // "auxiliary_reference_1.<ext>" and "auxiliary_reference_2.<ext>".
        const QString stem = index == 0 ? primaryName : QStringLiteral("auxiliary_reference_%1").arg(index);
        auto copied = writer.image(path, stem + u'.' + extension, mediaType(extension));
        if (!copied)
            return copied.error();
        total += copied.value();
        // Example: two 16,000,000-byte images each pass alone, but the second brings the total to
        // 32,000,000, which exceeds 30,000,000.
        if (total > MultipartBodyFile::maximumTotalImageBytes)
            return ServiceError(AppError::imageTooLarge());
    }
    if (auto failed = writer.finish())
        return failed;
    // Pushes QFile's buffered bytes to the descriptor so that a late write error surfaces here.
    if (!file.flush())
        return fileError(file);
    return std::nullopt;
}

} // namespace

TemporaryFileRemover::~TemporaryFileRemover()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

Result<MultipartBodyFile, ServiceError> MultipartBodyFile::write(const QList<std::pair<QString, QString>> &fields,
                                                                 const QStringList &images, const QString &primaryName)
{
    MultipartBodyFile body;
    // A fresh random boundary for each body, kept in the result next to the path.
    body.boundary = QStringLiteral("Boundary-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    body.path = QDir(QDir::tempPath())
                    .filePath(UploadBodyFileName::prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + u'.'
                              + UploadBodyFileName::extension);

    // O_EXCL fails if the name already exists, and O_NOFOLLOW refuses a symbolic link in its
    // place. Mode 0600 limits access to the owner.
    const int descriptor = ::open(QFile::encodeName(body.path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return systemError(body.path, errno);
    // Created only after the exclusive create succeeded, so a file that already existed under this
    // name is never removed.
    TemporaryFileRemover removeOnFailure(body.path);
    QFile file;
    if (!file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return fileError(file);
    }
    if (auto failed = writeBody(file, body.boundary.toUtf8(), fields, images, primaryName))
        return *failed;
    // close() flushes again and can fail, so the error state is checked after it.
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fileError(file);
    // Success: the caller takes the file over.
    removeOnFailure.release();
    return body;
}

} // namespace lumerant
