#include "localisation/LocalizationTable.h"

namespace lumerant {

// Application, sign-in, credits, settings, consent and legal texts.
void assembleInterfaceTexts(QHash<QString, LanguageTexts> &entries)
{
    Q_UNUSED(entries);
}

} // namespace lumerant
