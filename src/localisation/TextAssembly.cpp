/*
 * Holds the helpers that the assembly steps use to edit per-language text entries: joining
 * paragraphs with an empty line, appending a shared paragraph or putting it in place of a marker,
 * and composing a lead and a specific prompt. They edit a LanguageTexts map in place or return a
 * new one, and keep no state.
 */
#include "localisation/TextAssembly.h"

#include <algorithm>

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
        // value() gives an empty string for an absent language, so a side missing in either map
        // counts as empty.
        const QString joined = joinParagraphs(entry.value(language), paragraph.value(language));
        // An empty text would hide the lookup's English fallback; leave the language absent.
        if (!joined.isEmpty())
            entry.insert(language, joined);
    }
}

void replaceMarkedParagraph(LanguageTexts &entry, const QString &marker, const LanguageTexts &paragraph)
{
    const QString separator = QStringLiteral("\n\n");
    for (auto text = entry.begin(); text != entry.end(); ++text) {
        // The marker matches only a whole paragraph. Only languages already in the entry are
        // edited; the paragraph's other languages are not added.
        QStringList paragraphs = text->split(separator);
        const QString replacement = paragraph.value(text.key());
        if (replacement.isEmpty())
            paragraphs.removeAll(marker);
        else
            std::replace(paragraphs.begin(), paragraphs.end(), marker, replacement);
        *text = paragraphs.join(separator);
    }
}

LanguageTexts zipPrompt(const LanguageTexts &lead, const LanguageTexts &specific)
{
    LanguageTexts composed;
    // Every supported language gets an entry, even when both sides lack it.
    for (AppLanguage language : AppLanguages::supported()) {
        // A full-width stop already spaces Chinese and Japanese sentences apart.
        const bool spaced = language != AppLanguage::zhHans && language != AppLanguage::ja;
        composed.insert(language, lead.value(language) + (spaced ? QStringLiteral(" ") : QString())
                                      + specific.value(language));
    }
    return composed;
}

} // namespace lumerant
