/*
 * Guards each desktop open or reveal by checking its path before handing it to the DesktopActions
 * it holds, and answers whether it acted. Results must pass the injected OpenableImageCheck.
 * Sources and roots must match, once standardized, an entry of the list the caller passes, and a
 * root must also be a directory that is not a symbolic link. A path that passes goes to the
 * desktop in its standardized form.
 */
#include "views/queue/QueueDesktopActions.h"

#include <algorithm>

#include <QFileInfo>

#include "views/queue/QueueProjection.h"

namespace lumerant {

namespace {

// Both sides are standardized before comparing, so two spellings of one path count as a match.
bool containsPath(const QStringList &paths, const QString &path)
{
    const QString wanted = standardizedQueuePath(path);
    return std::any_of(paths.begin(), paths.end(),
                       [&wanted](const QString &candidate) { return standardizedQueuePath(candidate) == wanted; });
}

} // namespace

QueueDesktopActions::QueueDesktopActions(DesktopActions &desktop, OpenableImageCheck openableImage)
    : m_desktop(desktop)
    , m_openableImage(std::move(openableImage))
{
}

bool QueueDesktopActions::openResult(const QString &path) const
{
    if (path.isEmpty() || !m_openableImage(path))
        return false;
    m_desktop.open(path);
    return true;
}

bool QueueDesktopActions::revealResult(const QString &path) const
{
    if (path.isEmpty() || !m_openableImage(path))
        return false;
    m_desktop.reveal(path);
    return true;
}

bool QueueDesktopActions::revealSource(const QString &path, const QStringList &images) const
{
    if (path.isEmpty() || !containsPath(images, path))
        return false;
    m_desktop.reveal(standardizedQueuePath(path));
    return true;
}

bool QueueDesktopActions::openRootFolder(const QString &root, const QStringList &roots) const
{
    const QFileInfo info(root);
    if (root.isEmpty() || !containsPath(roots, root) || info.isSymLink() || !info.isDir())
        return false;
    m_desktop.open(standardizedQueuePath(root));
    return true;
}

} // namespace lumerant
