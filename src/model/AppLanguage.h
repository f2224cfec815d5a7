#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "base/RawValueEnum.h"

namespace lumerant {

class Preferences;

// The interface language. `system` is only ever a preference; the effective language is one of
// the four text languages.
enum class AppLanguage { system, zhHans, ko, en, ja };

template <>
struct RawValues<AppLanguage>
{
    static constexpr std::array cases{
        std::pair{AppLanguage::system, "system"}, std::pair{AppLanguage::zhHans, "zhHans"},
        std::pair{AppLanguage::ko, "ko"},         std::pair{AppLanguage::en, "en"},
        std::pair{AppLanguage::ja, "ja"},
    };
};

namespace AppLanguages {

// The four text languages, in table order: zhHans, ko, en, ja.
const QList<AppLanguage> &supported();

// The effective language for a stored preference: the named text language, or else the first
// preferred system language by its prefix ("zh", "ko", "ja"), or else English. Only the first
// preferred language counts.
AppLanguage resolve(const QString &selected, const QStringList &preferredSystemLanguages);

// The preference key of the user's choice ("system" or a text language's raw value).
inline const QString preferenceKey = QStringLiteral("appLanguage");

// The effective language of the preference stored in `preferences` and the system's preferred
// languages; the one rule behind Localizer::language() and Localizer::languageFor().
AppLanguage current(const Preferences &preferences);
// The same for the standard preferences: the language of error descriptions made where no
// preferences are at hand (library and service errors).
AppLanguage current();

} // namespace AppLanguages
} // namespace lumerant
