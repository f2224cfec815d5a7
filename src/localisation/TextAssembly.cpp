#include "localisation/TextAssembly.h"

namespace lumerant {

QString joinParagraphs(const QString &text, const QString &paragraph)
{
    if (paragraph.isEmpty())
        return text;
    if (text.isEmpty())
        return paragraph;
    return text + QStringLiteral("\n\n") + paragraph;
}

void appendParagraph(LanguageTexts &entry, const LanguageTexts &paragraph, const QList<AppLanguage> &languages)
{
    for (AppLanguage language : languages) {
        const QString joined = joinParagraphs(entry.value(language), paragraph.value(language));
        // An empty text would hide the lookup's English fallback; leave the language absent.
        if (!joined.isEmpty())
            entry.insert(language, joined);
    }
}

LanguageTexts zipPrompt(const LanguageTexts &lead, const LanguageTexts &specific)
{
    LanguageTexts composed;
    for (AppLanguage language : AppLanguages::supported())
        composed.insert(language, lead.value(language) + QLatin1Char(' ') + specific.value(language));
    return composed;
}

} // namespace lumerant
