#include "localisation/LanguageJoins.h"

namespace lumerant::LanguageJoins {
namespace {

bool isHan(QChar character)
{
    return character.script() == QChar::Script_Han;
}

// Whether a space between `left` and `right` would stand between two Han characters, where
// Chinese writes none.
bool hanOnBothSides(QStringView left, QStringView right)
{
    return !left.isEmpty() && !right.isEmpty() && isHan(left.back()) && isHan(right.front());
}

bool writesFullWidthPunctuation(AppLanguage language)
{
    return language == AppLanguage::zhHans || language == AppLanguage::ja;
}

} // namespace

QString labelledCount(AppLanguage language, const QString &label, const QString &count)
{
    return language == AppLanguage::ja ? label + count : label + QLatin1Char(' ') + count;
}

QString list(AppLanguage language, const QStringList &parts)
{
    return parts.join(language == AppLanguage::ja ? QStringLiteral("\u30FB") : QStringLiteral(" \u00B7 "));
}

QString phrases(AppLanguage language, const QStringList &parts)
{
    const char16_t *comma = language == AppLanguage::zhHans ? u"\uFF0C" : language == AppLanguage::ja ? u"\u3001" : u", ";
    return parts.join(QStringView(comma));
}

QString sentences(AppLanguage language, const QStringList &parts)
{
    return parts.join(QStringView(writesFullWidthPunctuation(language) ? u"\u3002" : u". "));
}

QString numbered(AppLanguage language, qint64 number, const QString &text)
{
    const char16_t *colon = writesFullWidthPunctuation(language) ? u"\uFF1A" : u": ";
    return QLatin1Char('#') + QString::number(number) + QString::fromUtf16(colon) + text;
}

QString named(AppLanguage language, const QString &text, const QString &subject)
{
    // Split once, so that the subject is never searched for markers itself.
    const QStringList pieces = text.split(QStringLiteral("%1"));
    const bool chinese = language == AppLanguage::zhHans;
    QString result = pieces.constFirst();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        QStringView after = pieces.at(i);
        if (chinese && result.endsWith(QLatin1Char(' ')) && hanOnBothSides(QStringView(result).chopped(1), subject))
            result.chop(1);
        if (chinese && after.startsWith(QLatin1Char(' ')) && hanOnBothSides(subject, after.mid(1)))
            after = after.mid(1);
        result += subject;
        result += after;
    }
    return result;
}

} // namespace lumerant::LanguageJoins
