#pragma once

#include <optional>

#include <QString>

#include "model/AppLanguage.h"
#include "model/GenerationOptions.h"

namespace lumerant {

class Localizer;

// Which run controls of the composer can be pressed.
struct RunControls
{
    bool pause = false;
    bool resume = false;
    bool stop = false;
    bool retry = false;

    bool operator==(const RunControls &) const = default;
};

// The compact progress card of the current preview batch.
struct CompactProgress
{
    int total = 0;
    int done = 0;
    int running = 0;
    int failed = 0;
    int waiting = 0;
    // Failed jobs count as finished, so a batch that has ended reaches 1.
    double fraction = 0;
    // Truncated, never rounded up: a batch shows 100 only when nothing is left.
    int percentage = 0;
    bool statusShown = false;
    // The working status (symbol, text and spinner) rather than the waiting one.
    bool working = false;
};

// The rules of the prompt composer: what its buttons say and allow, the progress figures, the
// mode panel, the concurrency menu and the prompt editor. Pure functions of the values shown.
class PromptComposerRules
{
public:
    PromptComposerRules() = delete;

    static int clampedConcurrency(int value);
    // The generate button's second line: the admission of the request during a run, else the
    // estimate of the batch.
    static QString promptButtonSummary(const Localizer &l, bool isRunning, qint64 outputs, qint64 credits,
                                       int runningJobs, int concurrencyLimit);
    static QString estimateSummary(const Localizer &l, qint64 outputs, qint64 credits);
    static QString generateTitleKey(bool isRunning, const QString &promptGenerateTitleKey);
    // Assistive technology reads what the button shows, during a run as well: its title and second
    // line, joined as the language joins phrases.
    static QString generateAccessibleName(AppLanguage language, const QString &title, const QString &summary);
    static RunControls runControls(bool isRunning, bool isPaused, int previewFailed);

    static CompactProgress compactProgress(int total, int done, int running, int failed, int waiting, bool isRunning);
    static QString progressCountsText(const Localizer &l, int running, int waiting);

    static QString modeSymbol(GenerationMode mode);
    static QString modeHelpKey(GenerationMode mode);

    static QString concurrencyText(int value);
    // A base-10 integer: an optional sign, then ASCII digits only; anything else, an overflow
    // included, is no number.
    static std::optional<qint64> parseConcurrency(const QString &text);

    static QString promptComposerTitleKey(LumerantWorkflow workflow, bool isFreeMode);
    static QString promptComposerHintKey(LumerantWorkflow workflow, bool isFreeMode, bool hasSourceImages);
    static QString promptEditorTitleKey(LumerantWorkflow workflow, bool isFreeMode);
    static QString promptEditorHintKey(LumerantWorkflow workflow, bool isFreeMode, bool hasSourceImages);
    static QString plannedCountText(const Localizer &l, qint64 count);
    static bool placeholderVisible(const QString &prompt, bool editorFocused);
    // Any character, a lone space included, marks the prompt as written.
    static bool outlineEmphasized(const QString &prompt);

    // The generate shortcut starts a batch only with usable input and only when nothing covers the
    // composer: no sheet, no in-window dialog, no consent disclosure.
    static bool generateShortcutAllowed(bool hasUsableInput, bool covered);
};

} // namespace lumerant
