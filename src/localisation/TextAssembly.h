#pragma once

// Helpers shared by the text-table assembly steps (InterfaceTextAssembly.cpp and
// WorkspaceTextAssembly.cpp): joining and placing paragraphs and composing led sample prompts.

#include <QList>
#include <QString>

#include "localisation/LocalizationTable.h"

namespace lumerant {

// Joins `text` and `paragraph` with an empty line ("\n\n"); whichever of the two is empty is left
// out, so no stray separator appears.
QString joinParagraphs(const QString &text, const QString &paragraph);

// Appends the paragraph's text of each of `languages` to the entry's text in that language.
void appendParagraph(LanguageTexts &entry, const LanguageTexts &paragraph,
                     const QList<AppLanguage> &languages = AppLanguages::supported());

// Replaces, in each language, the paragraph that reads exactly `marker` with the paragraph's text
// in that language; where that text is empty the marker paragraph goes with its separator. A
// document marks in this way where a shared paragraph belongs.
void replaceMarkedParagraph(LanguageTexts &entry, const QString &marker, const LanguageTexts &paragraph);

// For each text language: the lead text and the specific text, joined as the language joins
// sentences (one space in English and Korean, none in Chinese and Japanese); a side missing for a
// language counts as empty.
LanguageTexts zipPrompt(const LanguageTexts &lead, const LanguageTexts &specific);

} // namespace lumerant
