/*
 * Builds the language list once, on first use: the automatic choice, then each supported language.
 */
#include "design/LanguageChoices.h"

namespace lumerant {

const QList<AppLanguage> &lumerantLanguageChoices()
{
    static const QList<AppLanguage> choices = QList<AppLanguage>{AppLanguage::system} + AppLanguages::supported();
    return choices;
}

} // namespace lumerant
