#include "localisation/LanguageJoins.h"

namespace lumerant::LanguageJoins {

QString labelledCount(AppLanguage language, const QString &label, const QString &count)
{
    return language == AppLanguage::ja ? label + count : label + QLatin1Char(' ') + count;
}

QString list(AppLanguage language, const QStringList &parts)
{
    return parts.join(language == AppLanguage::ja ? QStringLiteral("\u30FB") : QStringLiteral(" \u00B7 "));
}

QString numbered(AppLanguage language, qint64 number, const QString &text)
{
    const bool fullWidth = language == AppLanguage::zhHans || language == AppLanguage::ja;
    return QLatin1Char('#') + QString::number(number) + (fullWidth ? QStringLiteral("\uFF1A") : QStringLiteral(": "))
           + text;
}

} // namespace lumerant::LanguageJoins
