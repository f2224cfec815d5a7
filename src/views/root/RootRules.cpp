/*
 * Pure functions behind the window's decisions. They cover page routing over a fixed list of page
 * names, the sidebar's account line and tone from an AccountLineState, the model to keep after a
 * provider change, the update message, the grouping and wording of a run's failures, and the
 * notice about staged answers. None keeps state: each reads only its arguments and the Localizer's
 * texts, so the view model can call them afresh on every refresh.
 */
#include "views/root/RootRules.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include "engine/StagedAnswers.h"
#include "localisation/LanguageJoins.h"
#include "localisation/Localizer.h"
#include "localisation/TextAssembly.h"
#include "service/DirectLatestRelease.h"
#include "views/account/RechargePageRules.h"

namespace lumerant::RootRules {
namespace {

// The credits page is deliberately absent, so routedPage admits it separately and sidebarSelection
// returns empty for it.
const QStringList restorablePages{QStringLiteral("promptOnly"), QStringLiteral("faceSwap"), QStringLiteral("productModel"),
                                  QStringLiteral("presets"), QStringLiteral("history"), QStringLiteral("settings")};

// The folders of `folders` that `shown` does not hold.
QStringList foldersBeside(const QString &shown, const QStringList &folders)
{
    QStringList others = folders;
    // Drops the shown folder and every folder below it. With shown "/out", both "/out" and
    // "/out/a" go, while "/outer" stays because the prefix match needs the slash.
    others.removeIf([&shown](const QString &folder) { return folder == shown || folder.startsWith(shown + u'/'); });
    return others;
}

QString setAsideKey(RecordFault fault)
{
    // The damaged case, and any value outside the three listed, falls through to the damaged key
    // returned after the switch.
    switch (fault) {
    case RecordFault::damaged:
        break;
    case RecordFault::foreignPlace:
        return QStringLiteral("stagedAnswersSetAsideForeignPlace");
    case RecordFault::foreignFile:
        return QStringLiteral("stagedAnswersSetAsideForeignFile");
    }
    return QStringLiteral("stagedAnswersSetAsideDamaged");
}

} // namespace

QString routedPage(const QString &page)
{
    // "recharge" routes to itself though it is not restorable; "Settings" (wrong case) or an empty
    // text routes to promptOnly.
    return isRestorablePage(page) || page == rechargePage ? page : promptOnlyPage;
}

QString sidebarSelection(const QString &page)
{
    return isRestorablePage(page) ? page : QString();
}

bool isRestorablePage(const QString &page)
{
    return restorablePages.contains(page);
}

bool isWorkflowPage(const QString &page)
{
    // True only for texts that parse as a LumerantWorkflow raw value.
    return fromRawValue<LumerantWorkflow>(page).has_value();
}

LumerantWorkflow activeWorkflow(const QString &page)
{
    // Any text that is not a workflow raw value falls back to promptOnly, so every page, workflow
    // or not, has an active engine.
    return fromRawValue<LumerantWorkflow>(page).value_or(LumerantWorkflow::promptOnly);
}

QString sidebarAccountSubtitle(const AccountLineState &state, const Localizer &l)
{
    // The order of checks is the priority: restoring outranks signed-out, and an update
    // requirement hides even a resolved status.
    if (state.isRestoringSession)
        return l.t(QStringLiteral("authRestoringSession"));
    if (!state.isSignedIn)
        return l.t(QStringLiteral("accountQuotaSignIn"));
    if (state.accountStatusUpdateRequired)
        return l.t(QStringLiteral("accountStatusUpdateRequired"));
    if (state.isAccountStatusResolved) {
        // Exemption outranks the credit count. A missing count reads as unavailable, while a count
        // of zero still goes to creditsAvailableText.
        if (state.quotaExempt)
            return l.t(QStringLiteral("accountQuotaExemptShort")) + QStringLiteral("  \u267E\uFE0F");
        if (!state.availableCreditUnits)
            return l.t(QStringLiteral("accountQuotaUnavailable"));
        return creditsAvailableText(*state.availableCreditUnits, l);
    }
    // When both refreshing and retrying are set, refreshing wins.
    if (state.isAccountStatusRefreshing)
        return l.t(QStringLiteral("accountStatusSyncing"));
    if (state.isAccountStatusRetrying)
        return l.t(QStringLiteral("accountStatusRetrying"));
    return l.t(QStringLiteral("accountStatusPending"));
}

QString globalStatusTone(const AccountLineState &state)
{
    // Signed-out and restoring are neutral; a signed-in account is positive only once its status
    // is resolved, so refreshing, retrying and an update requirement with an unresolved status are
    // all warnings.
    if (state.isRestoringSession || !state.isSignedIn)
        return QStringLiteral("neutral");
    return state.isAccountStatusResolved ? QStringLiteral("positive") : QStringLiteral("warning");
}

std::optional<QString> modelAfterProviderChange(ImageProvider provider, const QString &modelRaw)
{
    // An unknown or empty stored text counts as automatic. So if the new provider offers
    // automatic, nullopt comes back and the unknown text is left stored as it is.
    const ImageModelChoice stored = fromRawValue<ImageModelChoice>(modelRaw).value_or(ImageModelChoice::automatic);
    if (ImageModelChoices::availableModels(provider).contains(stored))
        return std::nullopt;
    // Reached only when the stored model (or automatic, for an unreadable one) is not among the
    // provider's models.
    return rawValue(ImageModelChoice::automatic);
}

QString releaseCandidate(const DirectLatestRelease &release)
{
    // Version and build joined with a dot: version "1.4" with build 12 gives "1.4.12". The view
    // model stores this text as the last release it announced.
    return release.version + QLatin1Char('.') + QString::number(release.build);
}

QString automaticUpdateMessage(const QString &text, const QString &marketingVersion, const QString &buildVersion,
                               const std::optional<DirectLatestRelease> &release)
{
    if (!release)
        return text;
    QString message = text;
    // QString::replace swaps every occurrence. With running 1.3 build 7 and release 1.4 build 12,
    // "%1" becomes "1.3.7", then "%2" becomes "1.4.12".
    message.replace(QStringLiteral("%1"), marketingVersion + QLatin1Char('.') + buildVersion);
    return message.replace(QStringLiteral("%2"), releaseCandidate(*release));
}

QList<FailureGroup> failureGroups(const QList<GenerationFailureItem> &failures)
{
    QList<FailureGroup> groups;
    // Maps each reason to its index in groups, so a repeat reason appends to its first group.
    // Reasons A(#1), B(#2), A(#3) give [A: 1, 3] then [B: 2].
    QHash<QString, qsizetype> groupOfReason;
    for (const GenerationFailureItem &item : failures) {
        const auto found = groupOfReason.constFind(item.reason);
        if (found != groupOfReason.cend()) {
            groups[*found].outputIndices.append(item.outputIndex);
            continue;
        }
        groupOfReason.insert(item.reason, groups.size());
        groups.append({item.reason, {item.outputIndex}});
    }
    return groups;
}

QList<GenerationFailureItem> currentFailures(const QList<GenerationFailureItem> &failures, const QList<ImageJob> &jobs)
{
    // Collects the ids of jobs now failed. A failure whose job is missing from jobs, or no longer
    // failed, is removed; the order of the rest is kept.
    QSet<QUuid> failed;
    for (const ImageJob &job : jobs) {
        if (job.status == JobStatus::failed)
            failed.insert(job.id);
    }
    QList<GenerationFailureItem> current = failures;
    current.removeIf([&failed](const GenerationFailureItem &item) { return !failed.contains(item.jobID); });
    return current;
}

QString failureNumbers(AppLanguage language, const FailureGroup &group)
{
    return LanguageJoins::numberedItems(language, group.outputIndices);
}

QString failureHeading(const FailureGroup &group, const Localizer &l)
{
    const QString numbers = failureNumbers(l.language(), group);
    // A single output's heading is just its number; two or more get the counted prefix, joined by
    // the language's list join.
    if (group.outputIndices.size() < 2)
        return numbers;
    return LanguageJoins::list(l.language(), {l.counted(QStringLiteral("failureGroupCount"), group.outputIndices.size()), numbers});
}

QString failureEntry(const FailureGroup &group, const Localizer &l)
{
    return LanguageJoins::labelled(l.language(), failureHeading(group, l), group.reason);
}

QString copiedError(const QList<FailureGroup> &groups, const Localizer &l)
{
    QStringList entries;
    entries.reserve(groups.size());
    // Two spaces between outputs and reason, and a blank line between groups: "#2  reason\n\n#3,
    // #7  other".
    for (const FailureGroup &group : groups)
        entries.append(failureNumbers(l.language(), group) + QStringLiteral("  ") + group.reason);
    return entries.join(QStringLiteral("\n\n"));
}

QString failureTitle(qsizetype groupCount, const Localizer &l)
{
    // A count of zero or one both take the singular title.
    return l.t(groupCount > 1 ? QStringLiteral("failureReasons") : QStringLiteral("failureReason"));
}

QString failureSummary(qsizetype failureCount, qsizetype groupCount, const Localizer &l)
{
    // One failure takes the single key whatever groupCount is; otherwise one group means one
    // shared reason.
    if (failureCount == 1)
        return l.counted(QStringLiteral("failureWindowSingle"), failureCount);
    return l.counted(groupCount == 1 ? QStringLiteral("failureWindowSameReason") : QStringLiteral("failureWindowMultiple"),
                     failureCount);
}

QString retryTitle(qsizetype count, const Localizer &l)
{
    // Singular only for exactly one; zero takes the plural title.
    return l.t(count == 1 ? QStringLiteral("retryThis") : QStringLiteral("retry"));
}

QString stagedAnswersMessage(const StagedAnswersNotice &notice, const Localizer &l)
{
    // Each of the four parts stays empty unless its count or place is set.
    QString saved;
    if (notice.saved > 0) {
        const QStringList others = foldersBeside(notice.savedFolder, notice.savedFolders);
        if (others.isEmpty()) {
            saved = l.countText(QStringLiteral("stagedAnswersSaved"), notice.saved).arg(notice.savedFolder);
        } else if (others.size() == 1) {
            // In one pass, so that a marker inside the first path is never taken for the second.
            saved = l.counted(QStringLiteral("stagedAnswersSavedInTwoFolders"), notice.saved).arg(notice.savedFolder, others.first());
        } else {
            // With two or more other folders, the second argument is their count written in the UI
            // language, not their names.
            saved = l.counted(QStringLiteral("stagedAnswersSavedInFolders"), notice.saved)
                        .arg(notice.savedFolder, Localizer::number(others.size(), l.language()));
        }
    }
    QString waiting;
    // Several waiting folders take the place alone. This is checked before the empty-folder case,
    // so a notice with several folders never uses the output-folder key.
    if (notice.waiting > 0 && notice.waitingFolders.size() > 1) {
        waiting = l.counted(QStringLiteral("stagedAnswersWaitingForFolders"), notice.waiting).arg(notice.waitingPlace);
    } else if (notice.waiting > 0 && notice.waitingFolder.isEmpty()) {
        waiting = l.countText(QStringLiteral("stagedAnswersWaitingForOutputFolder"), notice.waiting).arg(notice.waitingPlace);
    } else if (notice.waiting > 0) {
        waiting = l.countText(QStringLiteral("stagedAnswersWaiting"), notice.waiting).arg(notice.waitingPlace, notice.waitingFolder);
    }
    QString setAside;
    // The fault chooses which of three texts is used; each takes only the place.
    if (notice.setAside > 0)
        setAside = l.countText(setAsideKey(notice.setAsideFault), notice.setAside).arg(notice.setAsidePlace);
    QString unusable;
    // Shown whenever a place is named, independently of every count.
    if (!notice.unusablePlace.isEmpty())
        unusable = l.t(QStringLiteral("stagedAnswersFolderUnusable")).arg(notice.unusablePlace);
    // Joined in fixed order: saved, waiting, set aside, unusable.
    return joinParagraphs(joinParagraphs(joinParagraphs(saved, waiting), setAside), unusable);
}

} // namespace lumerant::RootRules
