/*
 * Opens a file in its default application through Qt's desktop services, and hands reveal to the
 * file manager helper.
 */
#include "views/common/FreedesktopDesktopActions.h"

#include <QDesktopServices>
#include <QUrl>

namespace lumerant {

void FreedesktopDesktopActions::open(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void FreedesktopDesktopActions::reveal(const QString &path)
{
    m_files.reveal(path);
}

} // namespace lumerant
