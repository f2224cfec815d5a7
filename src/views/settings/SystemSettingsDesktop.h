#pragma once

#include <QDBusConnection>

#include "platform/FileManager.h"
#include "views/settings/SettingsServices.h"

namespace lumerant {

// The desktop's default handlers for links through the opener; folders and files through the
// desktop's file manager (its D-Bus interface, else the opener on the folder).
class SystemSettingsDesktop final : public SettingsDesktop
{
public:
    using Opener = FileManager::Opener;

    explicit SystemSettingsDesktop(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   Opener opener = FileManager::desktopOpener());

    bool openUrl(const QUrl &url) override;
    QCoro::Task<bool> showFolder(const QString &folder) override;
    void reveal(const QString &path) override;

private:
    Opener m_opener;
    FileManager m_files;
};

} // namespace lumerant
