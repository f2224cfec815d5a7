#pragma once

#include <functional>

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>

namespace lumerant {

// The desktop's file manager, asked to show a folder or a file: through its D-Bus interface
// (org.freedesktop.FileManager1) first, else through the desktop's opener on the folder (xdg-open
// and its kin, by Qt's desktop services). Each request tells whether either took it, so that a
// caller can say plainly that nothing on this desktop shows folders. Nothing goes through a shell,
// and a file is never opened, only shown in its folder.
class FileManager final : public QObject
{
    Q_OBJECT

public:
    // Hands a location to the desktop's default handler; false when there is none.
    using Opener = std::function<bool(const QUrl &)>;

    explicit FileManager(QDBusConnection bus = QDBusConnection::sessionBus(), Opener opener = desktopOpener(),
                         QObject *parent = nullptr);

    static Opener desktopOpener();

    // The folder itself, open in the file manager.
    QCoro::Task<bool> showFolder(const QString &folder) const;
    // The file or folder selected in its parent folder.
    QCoro::Task<bool> showItem(const QString &path) const;
    // showItem for a caller with nothing to say when nothing shows it.
    void reveal(const QString &path);

private:
    QDBusConnection m_bus;
    Opener m_opener;
};

} // namespace lumerant
