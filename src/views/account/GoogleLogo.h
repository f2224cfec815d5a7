#pragma once

#include <QImage>
#include <QString>

namespace lumerant {

// The Google mark of the sign-in button and the avatar placeholder. It is read only from the
// application's own compiled-in resources: a file of the same name in the working directory could
// be anyone's.
struct GoogleLogo
{
    static inline const QString resourcePath = QStringLiteral(":/lumerant/views/GoogleLogo.png");

    // A null image when the resource is missing or unreadable.
    static QImage image(const QString &path = resourcePath);
};

} // namespace lumerant
