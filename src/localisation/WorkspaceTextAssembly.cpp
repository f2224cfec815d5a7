#include "localisation/LocalizationTable.h"
#include "localisation/TextAssembly.h"

namespace lumerant {
namespace {

struct LedPrompt
{
    const char *identifier;
    const char *lead;
};

// The face and model sample prompts open with a shared safety lead, kept once per language so
// every prompt of a set states the same rules in the same words; only the specific half differs.
constexpr LedPrompt ledPrompts[] = {
    {"face_keyword_catalog", "@faceKeywordLead"},
    {"face_keyword_campaign", "@faceKeywordLead"},
    {"face_keyword_lifestyle", "@faceKeywordLead"},
    {"face_natural", "@faceLead"},
    {"face_catalog", "@faceLead"},
    {"face_soft", "@faceLead"},
    {"model_market", "@modelLead"},
    {"model_home", "@modelLead"},
    {"model_campaign", "@modelLead"},
};

void setFinalAnimePrompt(QHash<QString, LanguageTexts> &entries)
{
    const LanguageTexts finalText = entries.value(QStringLiteral("@suggest_anime_prompt"));
    if (!finalText.isEmpty())
        entries.insert(QStringLiteral("suggest_anime_prompt"), finalText);
}

void composeLedPrompts(QHash<QString, LanguageTexts> &entries)
{
    for (const LedPrompt &prompt : ledPrompts) {
        const QString identifier = QString::fromLatin1(prompt.identifier);
        const LanguageTexts specific = entries.value(QStringLiteral("@suggest_%1_specific").arg(identifier));
        entries.insert(QStringLiteral("suggest_%1_prompt").arg(identifier),
                       zipPrompt(entries.value(QString::fromLatin1(prompt.lead)), specific));
    }
}

} // namespace

// Workspace, prompt, queue, run, preset, history and sample-prompt texts.
void assembleWorkspaceTexts(QHash<QString, LanguageTexts> &entries)
{
    setFinalAnimePrompt(entries);
    composeLedPrompts(entries);
}

} // namespace lumerant
