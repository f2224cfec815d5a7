#pragma once

// Helpers shared by the text-table assembly steps (InterfaceTextAssembly.cpp and
// WorkspaceTextAssembly.cpp): joining paragraphs and composing led sample prompts.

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

// For each text language: the lead text, one space, the specific text; a side missing for a
// language counts as empty.
LanguageTexts zipPrompt(const LanguageTexts &lead, const LanguageTexts &specific);

} // namespace lumerant
