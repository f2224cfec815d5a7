#include "views/settings/SystemSettingsDesktop.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

namespace lumerant {

SystemSettingsDesktop::SystemSettingsDesktop(QDBusConnection bus, Opener opener)
    : m_bus(std::move(bus)), m_opener(std::move(opener))
{
}

SystemSettingsDesktop::Opener SystemSettingsDesktop::defaultOpener()
{
    return [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

bool SystemSettingsDesktop::openUrl(const QUrl &url)
{
    return m_opener(url);
}

void SystemSettingsDesktop::reveal(const QString &path)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (!m_bus.isConnected()) {
        m_opener(folder);
        return;
    }
    const QString manager = QStringLiteral("org.freedesktop.FileManager1");
    QDBusMessage call = QDBusMessage::createMethodCall(manager, QStringLiteral("/org/freedesktop/FileManager1"), manager,
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded())} << QString();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder, opener = m_opener] {
        if (watcher->isError())
            opener(folder);
        watcher->deleteLater();
    });
}

} // namespace lumerant
