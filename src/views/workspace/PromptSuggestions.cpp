/*
 * Supplies the composer's prompt menu: fixed suggestion rows chosen by workflow, free mode and
 * references; recent prompts drawn from history; and one-line titles for menu entries. Suggestion
 * rows hold only text keys built from a short name, so the texts themselves come from the
 * localisation tables. Recent prompts are narrowed to successful runs of one workflow, then sorted
 * newest first and de-duplicated. menuTitle flattens text to one line, drops format controls,
 * splits it into grapheme clusters, caps each cluster's length and cuts the result with an
 * ellipsis. It works on a growing prefix, so a very long prompt is never processed whole.
 */
#include "views/workspace/PromptSuggestions.h"

#include <algorithm>

#include <QSet>
#include <QTextBoundaryFinder>

namespace lumerant {
namespace {

using Mode = GenerationMode;

// A longer cluster (a letter under thousands of combining marks) is cut to this many code units;
// the longest emoji sequences in use stay well below it.
constexpr qsizetype maximumClusterLength = 32;

// For example "anime" gives the keys "suggest_anime_title" and "suggest_anime_prompt".
PromptSuggestion row(const char *name, Mode mode)
{
    const QString base = QStringLiteral("suggest_") + QLatin1String(name);
    return {base + QStringLiteral("_title"), base + QStringLiteral("_prompt"), mode};
}

// Combining marks count as well, so a prompt written in a script built largely from marks is kept.
// A prompt made only of spaces, punctuation or emoji is not.
bool hasAlphanumeric(const QString &text)
{
    // Iterating code points rather than UTF-16 units lets letters outside the basic plane be
    // classified whole instead of as surrogate halves.
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (QChar::isLetterOrNumber(c) || category == QChar::Mark_NonSpacing
            || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing)
            return true;
    }
    return false;
}

// Joiners shape scripts and emoji, and tag characters spell subdivision flags; every other format
// control (bidi embeddings, overrides and isolates among them) only changes how text is drawn.
bool isDroppedFormatControl(char32_t c)
{
    if (c == 0x200C || c == 0x200D || (c >= 0xE0020 && c <= 0xE007F))
        return false;
    return QChar::category(c) == QChar::Other_Format;
}

QString oneLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    const QList<uint> codePoints = text.toUcs4();
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const char32_t c = codePoints.at(i);
        // A CR directly before an LF is skipped, so the pair gives one space, not two; a lone CR
        // is a control and becomes a space on its own.
        if (c == U'\r' && i + 1 < codePoints.size() && codePoints.at(i + 1) == U'\n')
            continue;
        const QChar::Category category = QChar::category(c);
        // Tabs, other control characters, U+2028 and U+2029 each become a single space. Runs of
        // spaces are not collapsed.
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            line.append(QLatin1Char(' '));
        else if (!isDroppedFormatControl(c))
            line.append(QChar::fromUcs4(c));
    }
    return line;
}

QString boundedCluster(QStringView cluster)
{
    // Clusters of up to 32 code units are kept whole.
    if (cluster.size() <= maximumClusterLength)
        return cluster.toString();
    qsizetype end = maximumClusterLength;
    // If the cut at unit 32 would split a surrogate pair, it moves back one, so the result is 31
    // units long instead of ending in a lone high surrogate.
    if (cluster.at(end - 1).isHighSurrogate())
        --end;
    return cluster.first(end).toString();
}

// The first `limit` user-perceived characters of `line`, each bounded in length.
QStringList clusters(const QString &line, int limit)
{
    // Each step from one boundary to the next yields one cluster. The loop stops at the limit or
    // at the end of the text, so getting fewer than limit clusters means the whole line was used.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    QStringList found;
    qsizetype start = 0;
    while (found.size() < limit && finder.toNextBoundary() != -1) {
        found.append(boundedCluster(QStringView(line).mid(start, finder.position() - start)));
        start = finder.position();
    }
    return found;
}

// With cutLength 29, up to 28 clusters are kept as they are. Twenty-nine or more become the first
// 27 followed by an ellipsis, 28 characters in all. cutLength must be at least 2.
QString titleOfClusters(const QStringList &clusters, int cutLength)
{
    if (clusters.size() < cutLength)
        return clusters.join(QString());
    return clusters.first(cutLength - 2).join(QString()) + QChar(0x2026);
}

} // namespace

QList<PromptSuggestion> PromptSuggestions::workflowSuggestions(LumerantWorkflow workflow, bool hasReferences)
{
    switch (workflow) {
    case LumerantWorkflow::promptOnly:
        return {row("anime", Mode::anime),          row("fantasy", Mode::anime),      row("free", Mode::free),
                row("cos_bunny", Mode::free),       row("cos_maid", Mode::free),      row("cos_succubus", Mode::anime),
                row("cos_cyber", Mode::free),       row("cos_qipao", Mode::free),     row("cos_fox", Mode::anime),
                row("cos_beach", Mode::anime),      row("cos_selfie", Mode::free)};
    case LumerantWorkflow::faceSwap:
        // For face swap, the presence of references chooses between the two sets of rows.
        if (hasReferences)
            return {row("face_natural", Mode::model), row("face_catalog", Mode::model), row("face_soft", Mode::model)};
        return {row("face_keyword_catalog", Mode::model), row("face_keyword_campaign", Mode::model),
                row("face_keyword_lifestyle", Mode::model)};
    case LumerantWorkflow::productModel:
        return {row("model_market", Mode::modelAndBackground), row("model_home", Mode::modelAndBackground),
                row("model_campaign", Mode::modelAndBackground)};
    }
    // Reached only for a workflow value outside the listed cases.
    return {};
}

QList<PromptSuggestion> PromptSuggestions::freeWorkflowSuggestions()
{
    // The same names as some prompt-only rows, but every row carries free mode.
    return {row("free", Mode::free), row("fantasy", Mode::free), row("anime", Mode::free)};
}

QList<PromptSuggestion> PromptSuggestions::activePromptSuggestions(LumerantWorkflow workflow, bool isFreeMode,
                                                                  bool hasReferences)
{
    // A source workflow in free mode gets the free rows whatever its references are.
    if (!suggestionSetsMode(workflow, isFreeMode))
        return freeWorkflowSuggestions();
    return workflowSuggestions(workflow, hasReferences);
}

bool PromptSuggestions::suggestionSetsMode(LumerantWorkflow workflow, bool isFreeMode)
{
    return workflow == LumerantWorkflow::promptOnly || !isFreeMode;
}

std::optional<LumerantWorkflow> PromptSuggestions::recordWorkflow(const HistoryRecord &record)
{
    // An explicit workflow wins. A record with only a mode is mapped from it as below, and a
    // record with neither belongs to no workspace.
    if (record.workflow)
        return record.workflow;
    if (!record.mode)
        return std::nullopt;
    switch (*record.mode) {
    case Mode::anime:
    case Mode::free:
        return LumerantWorkflow::promptOnly;
    case Mode::model:
        return LumerantWorkflow::faceSwap;
    case Mode::background:
    case Mode::modelAndBackground:
    case Mode::studio:
    case Mode::lingerie:
        return LumerantWorkflow::productModel;
    }
    return std::nullopt;
}

QStringList PromptSuggestions::recentPrompts(const QList<HistoryRecord> &history, LumerantWorkflow workflow)
{
    QList<const HistoryRecord *> records;
    records.reserve(history.size());
    for (const HistoryRecord &record : history) {
        // A record whose workflow resolves to nullopt never equals the wanted workflow, so it is
        // skipped.
        if (record.successes >= 1 && recordWorkflow(record) == workflow)
            records.append(&record);
    }
    // stable_sort keeps history order among records with the same date, so ties come out the same
    // way each time.
    std::stable_sort(records.begin(), records.end(),
                     [](const HistoryRecord *a, const HistoryRecord *b) { return a->date > b->date; });

    QStringList prompts;
    QSet<QString> taken;
    for (const HistoryRecord *record : std::as_const(records)) {
        // Trimmed before the duplicate check, so prompts that differ only in surrounding
        // whitespace count as one. Since the list is already sorted, the newest copy is the one
        // kept.
        const QString prompt = record->prompt.trimmed();
        if (!hasAlphanumeric(prompt) || taken.contains(prompt))
            continue;
        taken.insert(prompt);
        prompts.append(prompt);
        // Stops at recentPromptLimit, 5, without scanning the remaining records.
        if (prompts.size() == recentPromptLimit)
            break;
    }
    return prompts;
}

QString PromptSuggestions::menuTitle(const QString &text, int cutLength)
{
    // A title needs only the first few characters of what may be a megabyte of prompt: clean a
    // prefix, and take a longer one only while it holds too few whole clusters to decide.
    for (qsizetype prefix = 8 * qsizetype(cutLength);; prefix *= 2) {
        // The prefix starts at 8 × cutLength units (232 for 29) and doubles. Once it covers the
        // whole text, the full text is cleaned and cut with no further check.
        if (prefix >= text.size())
            return titleOfClusters(clusters(oneLine(text), cutLength), cutLength);
        // Takes one more unit so the prefix does not end inside a surrogate pair. This stays
        // within the text because prefix was below its size.
        if (text.at(prefix - 1).isHighSurrogate())
            ++prefix;
        // Asks for one cluster more than cutLength. A prefix can yield fewer clusters than
        // expected after format controls are dropped, and then the loop simply doubles it.
        QStringList found = clusters(oneLine(text.first(prefix)), cutLength + 1);
        // The last cluster of a prefix may go on past it; the ones before it are whole.
        if (found.size() > cutLength)
            return titleOfClusters(found.first(cutLength), cutLength);
    }
}

} // namespace lumerant
