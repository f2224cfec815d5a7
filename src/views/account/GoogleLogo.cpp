/*
 * Loads the Google mark, refusing any path outside Qt's resource system.
 */
#include "views/account/GoogleLogo.h"

namespace lumerant {

QImage GoogleLogo::image(const QString &path)
{
    if (!path.startsWith(QLatin1String(":/")))
        return {};
    return QImage(path);
}

} // namespace lumerant
