#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "model/GenerationOptions.h"
#include "model/HistoryRecord.h"

namespace lumerant {

class Localizer;

// A ready-made prompt of the recommendation menu, by its text keys.
struct PromptSuggestion
{
    QString titleKey;
    QString promptKey;
    GenerationMode mode;
};

// The prompts the composer offers: fixed suggestions by workflow and free mode, and the recent
// prompts of successful runs from the local history; and the one-line titles of menu entries.
class PromptSuggestions
{
public:
    static constexpr int recentPromptLimit = 5;
    // A recent prompt's title is cut from this many user-perceived characters on.
    static constexpr int recentTitleCutLength = 29;
    static constexpr int presetTitleCutLength = 61;

    PromptSuggestions() = delete;

    // `hasReferences` matters to the face-swap workflow only.
    static QList<PromptSuggestion> workflowSuggestions(LumerantWorkflow workflow, bool hasReferences);
    static QList<PromptSuggestion> freeWorkflowSuggestions();
    static QList<PromptSuggestion> activePromptSuggestions(LumerantWorkflow workflow, bool isFreeMode,
                                                           bool hasReferences);
    // The free mode of a source workflow keeps its generation mode; elsewhere a suggestion sets it.
    static bool suggestionSetsMode(LumerantWorkflow workflow, bool isFreeMode);

    // The workspace a history record belongs to: its workflow, else the one its mode implies.
    static std::optional<LumerantWorkflow> recordWorkflow(const HistoryRecord &record);
    // Trimmed prompts of successful runs of `workflow`, newest first, distinct, each with at least
    // one letter, mark or number.
    static QStringList recentPrompts(const QList<HistoryRecord> &history, LumerantWorkflow workflow);

    // Text from a file as one line of plain text for a menu: line breaks and tabs become spaces,
    // format controls (bidi overrides among them) are dropped, and every user-perceived character
    // is bounded in length. From `cutLength` characters on, the title is the first cutLength − 2
    // followed by an ellipsis.
    static QString menuTitle(const QString &text, int cutLength);
};

} // namespace lumerant
