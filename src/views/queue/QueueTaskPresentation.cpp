/*
 * Maps queue state to what QML cards and rows show: status styles as theme colour names, per-card
 * flags and click effects, single-line display names and the localised texts a screen reader
 * reads. Table strings and numbers come from Localizer, and LanguageJoins joins the pieces as each
 * language does. Status words reuse statusStyle's key, so the badge and the read status use one
 * word.
 */
#include "views/queue/QueueTaskPresentation.h"

#include <QFileInfo>

#include "localisation/LanguageJoins.h"
#include "localisation/Localizer.h"

namespace lumerant {

QString queueColorName(QueueColorRole role)
{
    switch (role) {
    case QueueColorRole::primary:
        return QStringLiteral("primary");
    case QueueColorRole::secondary:
        return QStringLiteral("secondary");
    case QueueColorRole::white:
        return QStringLiteral("white");
    case QueueColorRole::coral:
        return QStringLiteral("coral");
    case QueueColorRole::green:
        return QStringLiteral("green");
    case QueueColorRole::red:
        return QStringLiteral("red");
    }
    // Reached only for a value outside the enum; QML then gets an empty name.
    return {};
}

QueueStatusStyle QueueTaskPresentation::statusStyle(JobStatus status)
{
    using R = QueueColorRole;
    switch (status) {
    case JobStatus::waiting:
        // Waiting and stopped share a faint badge; running, done and failed use near-opaque badges
        // with white text, and only failed turns the row red.
        return {QStringLiteral("waiting"), R::secondary, R::secondary, 0.16, R::primary};
    case JobStatus::generating:
        return {QStringLiteral("running"), R::secondary, R::coral, 0.92, R::white};
    case JobStatus::completed:
        return {QStringLiteral("done"), R::secondary, R::green, 0.92, R::white};
    case JobStatus::failed:
        return {QStringLiteral("failed"), R::red, R::red, 0.92, R::white};
    case JobStatus::stopped:
        return {QStringLiteral("stopped"), R::secondary, R::secondary, 0.16, R::primary};
    }
    return {};
}

QueueColorRole QueueTaskPresentation::countsColor(const QueueGroupMetrics &metrics)
{
    // A single failure turns the counts line red.
    return metrics.failureCount < 1 ? QueueColorRole::secondary : QueueColorRole::red;
}

QueueTaskFlags QueueTaskPresentation::flags(const SourceTaskGroup &group, const QueueWorkspaceState &state,
                                            const QSet<QString> &selected)
{
    QueueTaskFlags flags;
    flags.isPromptOnly = group.isPromptOnly();
    flags.selected = selected.contains(group.sourcePath);
    // Editing and regenerating depend only on the workspace state, the same for every card.
    flags.canEdit = !state.isRunning;
    flags.canRegenerate = !state.isFreeMode;
    flags.canReveal = !flags.isPromptOnly;
    if (!flags.isPromptOnly)
        flags.clickSelects = group.sourcePath;
    return flags;
}

QueueOpenEffect QueueTaskPresentation::cardOpen(const SourceTaskGroup &group, bool selectionMode)
{
    QueueOpenEffect effect;
    // In selection mode a click only toggles, even on the prompt-only card; otherwise it previews
    // the group's path, the sentinel included.
    if (!group.isPromptOnly())
        effect.selectSource = group.sourcePath;
    if (selectionMode)
        effect.toggleSelection = true;
    else
        effect.previewSourcePath = group.sourcePath;
    return effect;
}

bool QueueTaskPresentation::isHighlighted(const SourceTaskGroup &group, const std::optional<QString> &selectedSourcePath)
{
    // The engine's path may be spelled differently, so it is standardised before comparing with
    // the already standardised group path.
    return selectedSourcePath && standardizedQueuePath(*selectedSourcePath) == group.sourcePath;
}

QStringList QueueTaskPresentation::errorLines(AppLanguage language, const QList<ImageJob> &jobs)
{
    QStringList lines;
    for (const ImageJob &job : jobs) {
        // A failed job without an error text adds no line.
        if (job.status != JobStatus::failed || !job.error)
            continue;
        QString text = *job.error;
        // A 1001-character error is cut to 1000; if character 1000 is a high surrogate, the cut
        // moves to 999, so the line is at most 1000 characters plus the ellipsis.
        if (text.size() > errorTextLimit) {
            qsizetype cut = errorTextLimit;
            // Never split a surrogate pair.
            if (text.at(cut - 1).isHighSurrogate())
                --cut;
            text = text.left(cut) + QChar(0x2026);
        }
        // Numbered by the job's output index, not by its place in the list.
        lines.append(LanguageJoins::numbered(language, job.outputIndex, text));
    }
    return lines;
}

QString QueueTaskPresentation::singleLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // U+202A–U+202E are the bidirectional embeddings and overrides, U+2066–U+2069 the
        // isolates.
        const bool directionControl = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        if (directionControl)
            continue;
        // Each control is replaced on its own, so "\r\n" becomes two spaces.
        const bool breaks = c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph;
        line.append(breaks ? QChar(u' ') : c);
    }
    return line;
}

QString QueueTaskPresentation::displayName(const QString &sourcePath, const QString &promptTitle)
{
    if (sourcePath == ImageJob::promptOnlySourcePath)
        return promptTitle;
    return singleLine(QFileInfo(sourcePath).fileName());
}

namespace {

QString text(const char *key, AppLanguage language)
{
    return Localizer::tableText(QLatin1String(key), language);
}

} // namespace

QString QueueTaskPresentation::countsLine(AppLanguage language, const QueueGroupMetrics &metrics)
{
    // Done over expected, e.g. 2 and 4 give "2/4" in the language's digits.
    const QString done = Localizer::number(metrics.doneCount, language) + QLatin1Char('/')
                         + Localizer::number(metrics.expectedCount, language);
    return LanguageJoins::list(language, {LanguageJoins::labelledCount(language, text("done", language), done),
                                          LanguageJoins::labelledCount(language, text("failed", language),
                                                                       Localizer::number(metrics.failureCount, language))});
}

QString QueueTaskPresentation::rowDescription(AppLanguage language, const QString &position, const QueueGroupMetrics &metrics,
                                              const QStringList &errorLines)
{
    const QString status = Localizer::tableText(statusStyle(metrics.status).key, language);
    // The position comes first, then counts and status, with the error lines appended last.
    return LanguageJoins::list(language, QStringList{position, countsLine(language, metrics), status} + errorLines);
}

QString QueueTaskPresentation::cardName(AppLanguage language, const QString &title, JobStatus status)
{
    return LanguageJoins::phrases(language, {title, Localizer::tableText(statusStyle(status).key, language)});
}

QString QueueTaskPresentation::sectionName(AppLanguage language, const QString &title, int imageCount)
{
    // The %d in the count-specific table text is replaced by the localised count.
    const QString count = Localizer::tableText(Localizer::countKey(QStringLiteral("folderImageCount"), imageCount), language)
                              .replace(QStringLiteral("%d"), Localizer::number(imageCount, language));
    return LanguageJoins::phrases(language, {title, count});
}

QString QueueTaskPresentation::actionSubject(AppLanguage language, bool isPromptOnly, const QString &title)
{
    return isPromptOnly ? Localizer::tableText(QStringLiteral("generatedTaskSubject"), language) : title;
}

QString QueueTaskPresentation::waitingCount(AppLanguage language, int standbyCount)
{
    // " / ∞" is appended after the localised label, the same in every language.
    return LanguageJoins::labelledCount(language, text("waiting", language), Localizer::number(standbyCount, language))
           + QStringLiteral(" / ∞");
}

QString QueueTaskPresentation::selectedCountLine(AppLanguage language, qsizetype targetCount)
{
    return LanguageJoins::labelledCount(language, text("selectedCount", language), Localizer::number(targetCount, language));
}

namespace {

// `place` of `count` as the text of `key` words it.
QString position(const char *key, AppLanguage language, const QString &place, qsizetype count)
{
    // %1 is replaced before %2, in the localised template.
    return text(key, language).replace(QStringLiteral("%1"), place).replace(QStringLiteral("%2"), Localizer::number(count, language));
}

} // namespace

QString QueueTaskPresentation::counter(AppLanguage language, std::optional<qsizetype> index, qsizetype count)
{
    if (count <= 0)
        return position("previewPosition", language, Localizer::number(0, language), 0);
    // Zero-based index 1 reads as "2"; without a place an en dash stands in its position.
    const QString place = index ? Localizer::number(*index + 1, language) : QStringLiteral("\u2013");
    return position("previewPosition", language, place, count);
}

QString QueueTaskPresentation::listPosition(AppLanguage language, qsizetype index, qsizetype count)
{
    // The zero-based index is shown one-based.
    return position("listPosition", language, Localizer::number(index + 1, language), count);
}

} // namespace lumerant
