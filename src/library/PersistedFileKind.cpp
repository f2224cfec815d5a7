/*
 * Classifies a path with lstat, so a final symbolic link is reported as a link and not followed.
 * Only a regular file carries a size, and a URL is probed only when it names a local file.
 */
#include "library/PersistedFileKind.h"

#include <cerrno>

#include <sys/stat.h>

#include <QFile>

namespace lumerant {

PersistedFileKind PersistedFileKind::probe(const QString &path)
{
    if (path.isEmpty())
        return {Kind::missing, 0};
    struct stat status {};
    // Only ENOENT means missing; any other errno, such as EACCES, makes the path inaccessible.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {errno == ENOENT ? Kind::missing : Kind::inaccessible, 0};
    if (S_ISREG(status.st_mode))
        return {Kind::regularFile, qint64(status.st_size)};
    if (S_ISLNK(status.st_mode))
        return {Kind::symbolicLink, 0};
    return {Kind::otherType, 0};
}

PersistedFileKind PersistedFileKind::probe(const QUrl &url)
{
    if (!url.isLocalFile())
        return {Kind::otherType, 0};
    return probe(url.toLocalFile());
}

} // namespace lumerant
