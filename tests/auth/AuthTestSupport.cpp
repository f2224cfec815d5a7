#include "AuthTestSupport.h"

#include "localisation/Localizer.h"

namespace lumerant::test {

QString localizedText(const char *key)
{
    return Localizer::currentText(QString::fromLatin1(key));
}

} // namespace lumerant::test
