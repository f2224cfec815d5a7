#pragma once

#include <functional>

#include <QDBusConnection>

#include "views/settings/SettingsServices.h"

namespace lumerant {

// The desktop's default handlers through the desktop services; the file manager through
// org.freedesktop.FileManager1.ShowItems on the session bus, else the file's folder.
class SystemSettingsDesktop final : public SettingsDesktop
{
public:
    using Opener = std::function<bool(const QUrl &)>;

    explicit SystemSettingsDesktop(QDBusConnection bus = QDBusConnection::sessionBus(), Opener opener = defaultOpener());

    static Opener defaultOpener();

    bool openUrl(const QUrl &url) override;
    void reveal(const QString &path) override;

private:
    QDBusConnection m_bus;
    Opener m_opener;
};

} // namespace lumerant
