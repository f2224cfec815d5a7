/*
 * Chooses the effective interface language from the stored choice and the system's preferred
 * languages: current() reads the preference, and resolve() applies the rule.
 */
#include "model/AppLanguage.h"

#include "base/Preferences.h"
#include "model/SystemLanguages.h"

namespace lumerant::AppLanguages {

const QList<AppLanguage> &supported()
{
    static const QList<AppLanguage> languages{AppLanguage::zhHans, AppLanguage::ko, AppLanguage::en,
                                              AppLanguage::ja};
    return languages;
}

AppLanguage resolve(const QString &selected, const QStringList &preferredSystemLanguages)
{
    // A known raw value other than "system" wins; an unknown value or "system" falls through to
    // the system list.
    if (const auto named = fromRawValue<AppLanguage>(selected); named && *named != AppLanguage::system)
        return *named;
    const QString first = preferredSystemLanguages.isEmpty()
                              ? QStringLiteral("en")
                              : preferredSystemLanguages.first().toLower();
    if (first.startsWith(QLatin1String("zh")))
        return AppLanguage::zhHans;
    if (first.startsWith(QLatin1String("ko")))
        return AppLanguage::ko;
    if (first.startsWith(QLatin1String("ja")))
        return AppLanguage::ja;
    return AppLanguage::en;
}

AppLanguage current(const Preferences &preferences)
{
    // A missing preference reads as "system".
    const QString selected = preferences.string(preferenceKey).value_or(QStringLiteral("system"));
    return resolve(selected, SystemLanguages::preferred());
}

AppLanguage current()
{
    return current(Preferences::standard());
}

} // namespace lumerant::AppLanguages
