#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace lumerant {

// The desktop's open and reveal operations: a file or folder in its default application, a file
// shown in the file manager. Callers check the path first.
class DesktopActions
{
public:
    virtual ~DesktopActions() = default;
    virtual void open(const QString &path) = 0;
    virtual void reveal(const QString &path) = 0;
};

// Whether a result may be handed to the desktop: an existing regular file, not a link, with an
// image extension the app writes and image content.
using OpenableImageCheck = std::function<bool(const QString &path)>;

// The queue's open and reveal actions. Paths come from snapshots and job records, that is from
// outside, and the desktop may run a script or desktop entry it is handed, so each action checks
// its path first and does nothing when the check fails. Each answers whether it acted.
class QueueDesktopActions
{
public:
    QueueDesktopActions(DesktopActions &desktop, OpenableImageCheck openableImage);

    bool openResult(const QString &path) const;
    bool revealResult(const QString &path) const;
    // Only one of the engine's source images.
    bool revealSource(const QString &path, const QStringList &images) const;
    // Only an existing directory, not a link, that is one of the input roots.
    bool openRootFolder(const QString &root, const QStringList &roots) const;

private:
    DesktopActions &m_desktop;
    OpenableImageCheck m_openableImage;
};

} // namespace lumerant
