#include "AuthTestSupport.h"

#include "localisation/Localizer.h"
#include "model/SystemLanguages.h"

namespace lumerant::test {

// The test services' preferences store no language, so they speak the system's.
QString localizedText(const char *key)
{
    const AppLanguage language = AppLanguages::resolve(QStringLiteral("system"), SystemLanguages::preferred());
    return Localizer::tableText(QString::fromLatin1(key), language);
}

} // namespace lumerant::test
