/*
 * Shows a folder or a file through the FileManager1 D-Bus service, falling back to the opener on a
 * folder. showFolder and showItem only pick the D-Bus method and the fallback folder; the
 * coroutine show does the work and reports whether either route took the request.
 */
#include "platform/FileManager.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDesktopServices>
#include <QFileInfo>

namespace lumerant {

namespace {

// Every value is a copy: the request outlives the file manager object that started it.
QCoro::Task<bool> show(QDBusConnection bus, FileManager::Opener opener, QString method, QString path, QString folder)
{
    if (bus.isConnected()) {
        const QString manager = QStringLiteral("org.freedesktop.FileManager1");
        QDBusMessage call = QDBusMessage::createMethodCall(manager, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           manager, method);
        // The method takes a list of file URIs and a startup id, left empty here.
        call << QStringList{QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded())} << QString();
        const QDBusPendingCall pending = bus.asyncCall(call);
        const QDBusMessage reply = co_await pending;
        // An error reply falls through to the opener, as does a disconnected bus.
        if (reply.type() == QDBusMessage::ReplyMessage)
            co_return true;
    }
    co_return opener(QUrl::fromLocalFile(folder));
}

} // namespace

FileManager::FileManager(QDBusConnection bus, Opener opener, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_opener(std::move(opener))
{
}

FileManager::Opener FileManager::desktopOpener()
{
    return [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

QCoro::Task<bool> FileManager::showFolder(const QString &folder) const
{
    return show(m_bus, m_opener, QStringLiteral("ShowFolders"), folder, folder);
}

QCoro::Task<bool> FileManager::showItem(const QString &path) const
{
    // The fallback cannot select a file, so it opens the parent folder; e.g. /home/a/out/img.png
    // opens /home/a/out.
    return show(m_bus, m_opener, QStringLiteral("ShowItems"), path, QFileInfo(path).absolutePath());
}

void FileManager::reveal(const QString &path)
{
    // The task runs with this object as its context, and its result is dropped.
    QCoro::connect(showItem(path), this, [](bool) {});
}

} // namespace lumerant
