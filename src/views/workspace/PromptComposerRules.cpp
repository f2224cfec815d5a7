/*
 * Turns the composer's plain values (run state, counts, workflow, free mode and prompt text) into
 * the keys, texts and flags its view binds to. Every function is static and reads only its
 * arguments, plus the given Localizer for worded text, so bindings may call them in any order and
 * as often as they re-evaluate. Counts arrive as qint64 and are narrowed with saturation before
 * they reach the Localizer. The concurrency limit is held to 1 through 3 wherever it is shown. The
 * editor's title and hint keys fall back to the composer's own keys except in a source workflow's
 * controlled mode.
 */
#include "views/workspace/PromptComposerRules.h"

#include <algorithm>
#include <limits>

#include "localisation/LanguageJoins.h"
#include "localisation/Localizer.h"

namespace lumerant {
namespace {

// Saturates rather than wraps: 3,000,000,000 becomes 2,147,483,647 and -3,000,000,000 becomes
// -2,147,483,648, so a huge estimate never shows as a negative count.
int asInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Every workflow except prompt-only works from source images, so this holds for face swap and
// product model.
bool isSourceWorkflow(LumerantWorkflow workflow)
{
    return workflow != LumerantWorkflow::promptOnly;
}

} // namespace

// Values outside 1..3 are pulled to the nearest end: 0 gives 1 and 8 gives 3.
int PromptComposerRules::clampedConcurrency(int value)
{
    return std::clamp(value, 1, 3);
}

QString PromptComposerRules::promptButtonSummary(const Localizer &l, bool isRunning, qint64 outputs, qint64 credits,
                                                 int runningJobs, int concurrencyLimit)
{
    // During a run the summary shows admission against the clamped limit, so a stored limit of 5
    // shows as 3; credits are not shown in this case.
    if (isRunning)
        return l.queueAdmissionSummary(asInt(outputs), runningJobs, clampedConcurrency(concurrencyLimit));
    return estimateSummary(l, outputs, credits);
}

QString PromptComposerRules::estimateSummary(const Localizer &l, qint64 outputs, qint64 credits)
{
    return l.generationEstimateSummary(asInt(outputs), asInt(credits));
}

QString PromptComposerRules::generateTitleKey(bool isRunning, const QString &promptGenerateTitleKey)
{
    // While running, the button adds to the queue instead of starting, so the caller's key is used
    // only when idle.
    return isRunning ? QStringLiteral("queueAdd") : promptGenerateTitleKey;
}

QString PromptComposerRules::generateAccessibleName(AppLanguage language, const QString &title, const QString &summary)
{
    return LanguageJoins::phrases(language, {title, summary});
}

RunControls PromptComposerRules::runControls(bool isRunning, bool isPaused, int previewFailed)
{
    // The fields are pause, resume, stop and retry. Pause and resume exclude each other and both
    // need a run. Retry depends only on failed previews, so (false, false, 2) gives {false, false,
    // false, true}.
    return {isRunning && !isPaused, isRunning && isPaused, isRunning, previewFailed > 0};
}

CompactProgress PromptComposerRules::compactProgress(int total, int done, int running, int failed, int waiting,
                                                     bool isRunning)
{
    CompactProgress progress{total, done, running, failed, waiting};
    // fraction stays 0 when total is 0, which avoids a division by zero. With total 3, done 1 and
    // failed 1, fraction is 0.666… and percentage is 200 / 3 = 66.
    if (total > 0)
        progress.fraction = static_cast<double>(done + failed) / total;
    // Counted in integers: 100 × a floating-point fraction can land just under a whole number.
    progress.percentage = total > 0 ? static_cast<int>((static_cast<qint64>(done) + failed) * 100 / total) : 0;
    // Status stays visible after a run ends while any job still waits; working follows the run
    // alone.
    progress.statusShown = isRunning || waiting >= 1;
    progress.working = isRunning;
    return progress;
}

QString PromptComposerRules::progressCountsText(const Localizer &l, int running, int waiting)
{
    // Read once so both labels, both numbers and the joining list use the same language.
    const AppLanguage language = l.language();
    return LanguageJoins::list(
        language, {LanguageJoins::labelledCount(language, l.t(QStringLiteral("running")), Localizer::number(running, language)),
                   LanguageJoins::labelledCount(language, l.t(QStringLiteral("waiting")), Localizer::number(waiting, language))});
}

QString PromptComposerRules::modeSymbol(GenerationMode mode)
{
    // Every mode other than anime gets the wand symbol, not just free.
    return mode == GenerationMode::anime ? QStringLiteral("paintbrush.pointed.fill") : QStringLiteral("wand.and.stars");
}

QString PromptComposerRules::modeHelpKey(GenerationMode mode)
{
    // Every mode other than anime gets the free-mode help, not just free.
    return mode == GenerationMode::anime ? QStringLiteral("animeModeHelp") : QStringLiteral("freeModeHelp");
}

QString PromptComposerRules::concurrencyText(int value)
{
    return QString::number(value);
}

std::optional<qint64> PromptComposerRules::parseConcurrency(const QString &text)
{
    // At most one leading sign is skipped, and only for the digit check; toLongLong below parses
    // the sign itself. So "+7" gives 7 and "-2" gives -2, while "+-2", " 2" and "" give no value.
    const QStringView digits = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))
                                   ? QStringView(text).mid(1)
                                   : QStringView(text);
    // Checked by ASCII code range, so digits of other scripts are refused even where Qt would
    // classify them as digits.
    const bool allDigits = std::all_of(digits.begin(), digits.end(),
                                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    if (digits.isEmpty() || !allDigits)
        return std::nullopt;
    bool ok = false;
    // ok is false on overflow, so "9223372036854775808" yields no value rather than a clamped one;
    // range limits are left to the caller.
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString PromptComposerRules::promptComposerTitleKey(LumerantWorkflow workflow, bool isFreeMode)
{
    // Only a source workflow in free mode gets its own title; prompt-only and controlled modes
    // share the idea title.
    return isSourceWorkflow(workflow) && isFreeMode ? QStringLiteral("freeWorkflowPromptTitle")
                                                    : QStringLiteral("promptIdeaTitle");
}

QString PromptComposerRules::promptComposerHintKey(LumerantWorkflow workflow, bool isFreeMode, bool hasSourceImages)
{
    // Prompt-only, or a source workflow in controlled mode, gets the automatic-prompt hint.
    if (!isSourceWorkflow(workflow) || !isFreeMode)
        return QStringLiteral("promptAutoHint");
    // Product model with sources loaded has its own hint. Face swap in free mode, and product
    // model without sources, fall through to the general free hint.
    if (workflow == LumerantWorkflow::productModel && hasSourceImages)
        return QStringLiteral("freeProductPromptHint");
    return QStringLiteral("freeWorkflowPromptHint");
}

QString PromptComposerRules::promptEditorTitleKey(LumerantWorkflow workflow, bool isFreeMode)
{
    // In a controlled source workflow the editor is titled optional, whereas the composer there
    // would show the idea title.
    if (isSourceWorkflow(workflow) && !isFreeMode)
        return QStringLiteral("promptOptional");
    return promptComposerTitleKey(workflow, isFreeMode);
}

QString PromptComposerRules::promptEditorHintKey(LumerantWorkflow workflow, bool isFreeMode, bool hasSourceImages)
{
    if (isSourceWorkflow(workflow) && !isFreeMode)
        return QStringLiteral("promptAutoHint");
    return promptComposerHintKey(workflow, isFreeMode, hasSourceImages);
}

QString PromptComposerRules::plannedCountText(const Localizer &l, qint64 count)
{
    return l.countText(QStringLiteral("estimatedOutputs"), count);
}

bool PromptComposerRules::placeholderVisible(const QString &prompt, bool editorFocused)
{
    // Hidden as soon as the editor has focus, even while the prompt is empty.
    return prompt.isEmpty() && !editorFocused;
}

bool PromptComposerRules::outlineEmphasized(const QString &prompt)
{
    return !prompt.isEmpty();
}

bool PromptComposerRules::generateShortcutAllowed(bool hasUsableInput, bool covered)
{
    return hasUsableInput && !covered;
}

} // namespace lumerant
