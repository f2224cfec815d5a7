#include "localisation/LocalizationTable.h"

namespace lumerant {

// Workspace, prompt, queue, run, preset, history and sample-prompt texts.
void assembleWorkspaceTexts(QHash<QString, LanguageTexts> &entries)
{
    Q_UNUSED(entries);
}

} // namespace lumerant
