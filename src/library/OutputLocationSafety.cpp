/*
 * Judges folders for output by resolving symbolic links component by component and rejecting
 * anything in a trash folder or outside a chosen root. Each public check first rejects a trash
 * path as written, then resolves the path and rejects it again in its resolved form. resolvedPath
 * splices link targets back into the pending components and gives up with an empty string after
 * too many hops; resolvedSafeDirectory combines the trash checks with stat and an optional
 * write-access test, and the root and child checks compare resolved paths with isContained.
 */
#include "library/OutputLocationSafety.h"

#include <algorithm>
#include <array>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace lumerant {

namespace {

// Following more than 40 links counts as a loop, and resolution returns an empty result.
constexpr int maximumLinkHops = 40;

QString absoluteCleanPath(const QString &path)
{
    // Relative paths are taken against the process's current directory, and "." and ".." are
    // removed lexically.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

bool isTrashName(const QString &component)
{
    // Trash folder names compare exactly: ".trash" is an ordinary folder. ".Trash-<uid>" is the
    // freedesktop trash at the top of other mounts.
    static const QRegularExpression mountTrash(QStringLiteral("^\\.Trash-[0-9]+$"));
    return component == QLatin1String(".Trash") || component == QLatin1String(".Trashes")
        || mountTrash.match(component).hasMatch();
}

bool hasTrashComponent(const QString &path)
{
    // "/a/.Trash/b" gives "a", ".Trash", "b".
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(components.begin(), components.end(), isTrashName);
}

bool isInHomeTrash(const QString &path)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // When Qt has no data location, only trash component names are checked.
    if (dataHome.isEmpty())
        return false;
    const QString literal = absoluteCleanPath(dataHome + QLatin1String("/Trash"));
    // Both the literal and the resolved forms are checked, so a path inside the home trash by its
    // real or its linked form is caught.
    const QString resolved = OutputLocationSafety::resolvedPath(literal);
    return OutputLocationSafety::isContained(path, literal)
        || (!resolved.isEmpty() && OutputLocationSafety::isContained(path, resolved));
}

bool pathIsTrash(const QString &path)
{
    return hasTrashComponent(path) || isInHomeTrash(path);
}

std::optional<QString> localPath(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    return absoluteCleanPath(path);
}

std::optional<QString> resolvedSafeDirectory(const QUrl &url, bool requireWritable)
{
    // The path as written is checked before links are resolved.
    if (OutputLocationSafety::isTrashPath(url))
        return std::nullopt;
    const std::optional<QString> path = localPath(url);
    if (!path)
        return std::nullopt;
    const QString resolved = OutputLocationSafety::resolvedPath(*path);
    if (resolved.isEmpty() || pathIsTrash(resolved))
        return std::nullopt;
    struct stat status {};
    if (::stat(QFile::encodeName(resolved).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    // access tests the process's real user and group.
    if (requireWritable && ::access(QFile::encodeName(resolved).constData(), W_OK) != 0)
        return std::nullopt;
    return resolved;
}

QString readLink(const QString &path)
{
    std::array<char, PATH_MAX> buffer{};
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer.data(), buffer.size());
    // readlink does not add a NUL, and a result that fills the buffer may be truncated, so it
    // counts as a failure; so does an empty target.
    if (length <= 0 || size_t(length) >= buffer.size())
        return {};
    return QFile::decodeName(QByteArray(buffer.data(), length));
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a"; "/a" gives empty, which stands for "/", so ".." at the root stays at the
    // root.
    return slash <= 0 ? QString() : path.left(slash);
}

} // namespace

QString OutputLocationSafety::resolvedPath(const QString &path)
{
    // Component by component, like realpath(3), but a path need not exist to the end: a folder
    // that is yet to be made must still be judged by where its existing ancestors really are.
    QStringList pending = absoluteCleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString resolved; // empty stands for "/"
    bool missing = false;
    int hops = 0;
    while (!pending.isEmpty()) {
        const QString component = pending.takeFirst();
        if (component == QLatin1String("."))
            continue;
        if (component == QLatin1String("..")) {
            // ".." applies to the resolved path, so it leaves a link's real target rather than the
            // link's folder.
            resolved = parentOf(resolved);
            continue;
        }
        const QString next = resolved + QLatin1Char('/') + component;
        struct stat status {};
        // Once a component is missing, no further lstat runs and the rest is appended literally:
        // "/home/u/link/new/sub" with link pointing to /data gives "/data/new/sub".
        if (missing || ::lstat(QFile::encodeName(next).constData(), &status) != 0) {
            missing = true;
            resolved = next;
            continue;
        }
        if (S_ISLNK(status.st_mode)) {
            const QString target = readLink(next);
            if (target.isEmpty() || ++hops > maximumLinkHops)
                return {};
            if (target.startsWith(QLatin1Char('/')))
                resolved.clear();
            pending = target.split(QLatin1Char('/'), Qt::SkipEmptyParts) + pending;
            continue;
        }
        resolved = next;
    }
    return resolved.isEmpty() ? QStringLiteral("/") : resolved;
}

bool OutputLocationSafety::isContained(const QString &childPath, const QString &rootPath)
{
    const QString child = absoluteCleanPath(childPath);
    const QString root = absoluteCleanPath(rootPath);
    // "/" needs its own rule, because "/" + "/" would demand "//".
    if (root == QLatin1String("/"))
        return child.startsWith(QLatin1Char('/'));
    return child == root || child.startsWith(root + QLatin1Char('/'));
}

bool OutputLocationSafety::isTrashPath(const QUrl &url)
{
    // Another scheme has no links to follow, but its path can still name a trash folder.
    if (!url.isLocalFile())
        return hasTrashComponent(QDir::cleanPath(url.path()));
    const std::optional<QString> path = localPath(url);
    if (!path)
        return false;
    if (pathIsTrash(*path))
        return true;
    const QString resolved = resolvedPath(*path);
    // A path whose links loop cannot be placed; treat it as unsafe.
    return resolved.isEmpty() || pathIsTrash(resolved);
}

bool OutputLocationSafety::isSafeDirectory(const QUrl &url, bool requireWritable)
{
    return resolvedSafeDirectory(url, requireWritable).has_value();
}

bool OutputLocationSafety::isSafeChildPath(const QUrl &child, const QUrl &root)
{
    const std::optional<QString> childPath = localPath(child);
    if (!childPath || isTrashPath(child))
        return false;
    // The root must exist and be a safe folder but need not be writable.
    const std::optional<QString> resolvedRoot = resolvedSafeDirectory(root, false);
    if (!resolvedRoot)
        return false;
    const QString resolvedChild = resolvedPath(*childPath);
    if (resolvedChild.isEmpty() || pathIsTrash(resolvedChild))
        return false;
    // Containment is judged on resolved paths, so a link inside the root that points outside it is
    // rejected.
    return isContained(resolvedChild, *resolvedRoot);
}

std::optional<QUrl> OutputLocationSafety::safeChildDirectory(const QUrl &child, const QUrl &root)
{
    // The child must already exist and be writable.
    const std::optional<QString> resolvedChild = resolvedSafeDirectory(child, true);
    if (!resolvedChild)
        return std::nullopt;
    const std::optional<QString> resolvedRoot = resolvedSafeDirectory(root, false);
    if (!resolvedRoot || !isContained(*resolvedChild, *resolvedRoot))
        return std::nullopt;
    // The URL carries the resolved path, not the path as given.
    return QUrl::fromLocalFile(*resolvedChild);
}

} // namespace lumerant
