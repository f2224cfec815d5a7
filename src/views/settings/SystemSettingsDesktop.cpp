/*
 * Forwards a link to the opener, and a folder or file path to the FileManager that was built from
 * the same bus and opener.
 */
#include "views/settings/SystemSettingsDesktop.h"

namespace lumerant {

// The opener is copied into m_opener before being moved into m_files; this works because m_opener
// is declared first and members initialise in declaration order.
SystemSettingsDesktop::SystemSettingsDesktop(QDBusConnection bus, Opener opener)
    : m_opener(opener), m_files(std::move(bus), std::move(opener))
{
}

bool SystemSettingsDesktop::openUrl(const QUrl &url)
{
    return m_opener(url);
}

QCoro::Task<bool> SystemSettingsDesktop::showFolder(const QString &folder)
{
    return m_files.showFolder(folder);
}

void SystemSettingsDesktop::reveal(const QString &path)
{
    m_files.reveal(path);
}

} // namespace lumerant
