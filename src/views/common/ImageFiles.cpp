/*
 * Recognises PNG, JPEG and WebP files by their leading bytes. Before a path is opened or revealed,
 * it checks the extension, opens the file without following links or blocking, confirms it is a
 * regular file, and reads just enough header bytes to match a kind.
 */
#include "views/common/ImageFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumerant::ImageFiles {

namespace {

constexpr qsizetype headerLength = 12;

} // namespace

std::optional<Kind> kindOfHeader(QByteArrayView header)
{
    if (header.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8)))
        return Kind::png;
    if (header.startsWith(QByteArrayView("\xff\xd8\xff", 3)))
        return Kind::jpeg;
    // WebP needs all 12 bytes: RIFF at offset 0 and WEBP at offset 8. PNG and JPEG need only 8 and
    // 3 bytes.
    if (header.size() >= headerLength && header.first(4) == QByteArrayView("RIFF")
        && header.sliced(8, 4) == QByteArrayView("WEBP"))
        return Kind::webp;
    return std::nullopt;
}

QString preferredExtension(Kind kind)
{
    switch (kind) {
    case Kind::png:
        return QStringLiteral("png");
    case Kind::jpeg:
        return QStringLiteral("jpg");
    case Kind::webp:
        return QStringLiteral("webp");
    }
    // Reached only for a value outside the enum.
    return {};
}

bool extensionMatches(const QString &extension, Kind kind)
{
    const QString lower = extension.toLower();
    // JPEG accepts both spellings, so a .jpeg file passes even though jpg is the preferred
    // extension.
    if (kind == Kind::jpeg)
        return lower == QLatin1String("jpg") || lower == QLatin1String("jpeg");
    return lower == preferredExtension(kind);
}

bool isOpenableImageFile(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QString extension = QFileInfo(path).suffix();
    if (!extensionMatches(extension, Kind::png) && !extensionMatches(extension, Kind::jpeg)
        && !extensionMatches(extension, Kind::webp))
        return false;
    // O_NONBLOCK: a pipe put in place after a check must not hang the read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    char header[headerLength] = {};
    ssize_t length = -1;
    // fstat checks the descriptor that was opened, so the test applies to the same file that is
    // read. A non-regular file leaves length at -1.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        length = ::read(fd, header, sizeof header);
    ::close(fd);
    // A read error or an empty file fails. A short read is still matched against the bytes it
    // returned.
    return length > 0 && kindOfHeader(QByteArrayView(header, length)).has_value();
}

} // namespace lumerant::ImageFiles
