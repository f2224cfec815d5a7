/*
 * Turns picked local URLs into bookmarks and back, and records the URLs whose access has started.
 * A bookmark is a stream of a magic number, a format version, the cleaned absolute path and the
 * file's device and inode. resolve() decodes each one, checks with stat that the path still
 * exists, flags a different device or inode as stale, and passes each usable URL to retain().
 * releaseAll(), which the destructor also runs, stops each recorded URL and empties the list.
 */
#include "library/SecurityScopedAccess.h"

#include <sys/stat.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>

namespace lumerant {

namespace {

constexpr quint32 bookmarkMagic = 0x4C4D424B; // "LMBK"
constexpr quint16 bookmarkVersion = 1;

struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
};

// Uses stat, so links are followed. Yields nullopt when the path cannot be stat'ed; resolve counts
// that bookmark as failed and bookmarks skips the URL.
std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

// Local URLs are cleaned as paths, so "/a/./b/../c" and "/a/c" compare equal in m_active.
QUrl standardizedUrl(const QUrl &url)
{
    if (url.isLocalFile())
        return QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
    return url.adjusted(QUrl::NormalizePathSegments);
}

// Without a sandbox there is nothing to open; what cannot be reached as a local path is refused,
// as a URL outside the sandbox's grants would be.
bool startAccess(const QUrl &url)
{
    return url.isLocalFile() && !url.toLocalFile().isEmpty();
}

void stopAccess(const QUrl &)
{
}

struct DecodedBookmark
{
    QString path;
    FileIdentity identity;
};

// Fails on a wrong magic or version, a short stream, bytes left over after the inode, or a
// relative path.
std::optional<DecodedBookmark> decode(const QByteArray &bookmark)
{
    QDataStream stream(bookmark);
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    quint16 version = 0;
    DecodedBookmark decoded;
    stream >> magic >> version;
    if (stream.status() != QDataStream::Ok || magic != bookmarkMagic || version != bookmarkVersion)
        return std::nullopt;
    stream >> decoded.path >> decoded.identity.device >> decoded.identity.inode;
    if (stream.status() != QDataStream::Ok || !stream.atEnd() || !QDir::isAbsolutePath(decoded.path))
        return std::nullopt;
    return decoded;
}

} // namespace

SecurityScopedAccess::~SecurityScopedAccess()
{
    releaseAll();
}

void SecurityScopedAccess::retain(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        // Because the standardised forms are compared, a URL retained twice, even spelled
        // differently, is recorded once. A refused URL is not recorded and is tried again on the
        // next call.
        const QUrl candidate = standardizedUrl(url);
        if (m_active.contains(candidate))
            continue;
        if (startAccess(candidate))
            m_active.append(candidate);
    }
}

void SecurityScopedAccess::releaseAll()
{
    for (const QUrl &url : std::as_const(m_active))
        stopAccess(url);
    m_active.clear();
}

SecurityScopedResolution SecurityScopedAccess::resolve(const std::optional<QList<QByteArray>> &bookmarks)
{
    SecurityScopedResolution resolution;
    if (!bookmarks)
        return resolution;
    for (const QByteArray &bookmark : *bookmarks) {
        const std::optional<DecodedBookmark> decoded = decode(bookmark);
        const std::optional<FileIdentity> current = decoded ? identityOf(decoded->path) : std::nullopt;
        if (!current) {
            ++resolution.failedCount;
            continue;
        }
        // The path still leads somewhere, but not to the file that was bookmarked: usable, and
        // worth a fresh bookmark.
        if (current->device != decoded->identity.device || current->inode != decoded->identity.inode)
            resolution.hasStaleBookmark = true;
        const QUrl url = QUrl::fromLocalFile(decoded->path);
        retain({url});
        resolution.urls.append(url);
    }
    return resolution;
}

QList<QByteArray> SecurityScopedAccess::bookmarks(const QList<QUrl> &urls)
{
    QList<QByteArray> result;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            continue;
        // The path is made absolute and cleaned so that decode's absolute-path check accepts it; a
        // relative path is resolved against the current working directory.
        const QString path = QDir::cleanPath(QDir(url.toLocalFile()).absolutePath());
        const std::optional<FileIdentity> identity = identityOf(path);
        if (!identity)
            continue;
        QByteArray bookmark;
        QDataStream stream(&bookmark, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_0);
        stream << bookmarkMagic << bookmarkVersion << path << identity->device << identity->inode;
        result.append(bookmark);
    }
    return result;
}

} // namespace lumerant
