#include "views/root/RootRules.h"

#include <QStringList>

#include "engine/BatchViewModel.h"
#include "localisation/LanguageJoins.h"
#include "localisation/Localizer.h"
#include "localisation/TextAssembly.h"
#include "service/DirectLatestRelease.h"
#include "views/account/RechargePageRules.h"

namespace lumerant::RootRules {
namespace {

const QStringList restorablePages{QStringLiteral("promptOnly"), QStringLiteral("faceSwap"), QStringLiteral("productModel"),
                                  QStringLiteral("presets"), QStringLiteral("history"), QStringLiteral("settings")};

} // namespace

QString routedPage(const QString &page)
{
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
    return fromRawValue<LumerantWorkflow>(page).has_value();
}

LumerantWorkflow activeWorkflow(const QString &page)
{
    return fromRawValue<LumerantWorkflow>(page).value_or(LumerantWorkflow::promptOnly);
}

QString sidebarAccountSubtitle(const AccountLineState &state, const Localizer &l)
{
    if (state.isRestoringSession)
        return l.t(QStringLiteral("authRestoringSession"));
    if (!state.isSignedIn)
        return l.t(QStringLiteral("accountQuotaSignIn"));
    if (state.accountStatusUpdateRequired)
        return l.t(QStringLiteral("accountStatusUpdateRequired"));
    if (state.isAccountStatusResolved) {
        if (state.quotaExempt)
            return l.t(QStringLiteral("accountQuotaExemptShort")) + QStringLiteral("  \u267E\uFE0F");
        if (!state.availableCreditUnits)
            return l.t(QStringLiteral("accountQuotaUnavailable"));
        return creditsAvailableText(*state.availableCreditUnits, l);
    }
    if (state.isAccountStatusRefreshing)
        return l.t(QStringLiteral("accountStatusSyncing"));
    if (state.isAccountStatusRetrying)
        return l.t(QStringLiteral("accountStatusRetrying"));
    return l.t(QStringLiteral("accountStatusPending"));
}

QString globalStatusTone(const AccountLineState &state)
{
    if (state.isRestoringSession || !state.isSignedIn)
        return QStringLiteral("neutral");
    return state.isAccountStatusResolved ? QStringLiteral("positive") : QStringLiteral("warning");
}

std::optional<QString> modelAfterProviderChange(ImageProvider provider, const QString &modelRaw)
{
    const ImageModelChoice stored = fromRawValue<ImageModelChoice>(modelRaw).value_or(ImageModelChoice::automatic);
    if (ImageModelChoices::availableModels(provider).contains(stored))
        return std::nullopt;
    return rawValue(ImageModelChoice::automatic);
}

QString releaseCandidate(const DirectLatestRelease &release)
{
    return release.version + QLatin1Char('.') + QString::number(release.build);
}

QString automaticUpdateMessage(const QString &text, const QString &marketingVersion, const QString &buildVersion,
                               const std::optional<DirectLatestRelease> &release)
{
    if (!release)
        return text;
    QString message = text;
    message.replace(QStringLiteral("%1"), marketingVersion + QLatin1Char('.') + buildVersion);
    return message.replace(QStringLiteral("%2"), releaseCandidate(*release));
}

QString failureNumber(const GenerationFailureItem &item)
{
    return QLatin1Char('#') + QString::number(item.outputIndex);
}

QString failureEntry(AppLanguage language, const GenerationFailureItem &item)
{
    return LanguageJoins::numbered(language, item.outputIndex, item.reason);
}

QString copiedError(const QList<GenerationFailureItem> &failures)
{
    QStringList entries;
    entries.reserve(failures.size());
    for (const GenerationFailureItem &item : failures)
        entries.append(failureNumber(item) + QStringLiteral("  ") + item.reason);
    return entries.join(QStringLiteral("\n\n"));
}

QString failureSummary(qsizetype count, const Localizer &l)
{
    const QString key = count == 1 ? QStringLiteral("failureWindowSingle") : QStringLiteral("failureWindowMultiple");
    return l.counted(key, count);
}

QString retryTitle(qsizetype count, const Localizer &l)
{
    return l.t(count == 1 ? QStringLiteral("retryThis") : QStringLiteral("retry"));
}

QString stagedAnswersMessage(const StagedAnswersNotice &notice, const Localizer &l)
{
    QString saved;
    if (notice.saved > 0)
        saved = l.countText(QStringLiteral("stagedAnswersSaved"), notice.saved).arg(notice.savedFolder);
    QString waiting;
    if (notice.waiting > 0 && notice.waitingFolder.isEmpty()) {
        waiting = l.countText(QStringLiteral("stagedAnswersWaitingForOutputFolder"), notice.waiting).arg(notice.waitingPlace);
    } else if (notice.waiting > 0) {
        // In one pass, so that a marker inside the first path is never taken for the second.
        waiting = l.countText(QStringLiteral("stagedAnswersWaiting"), notice.waiting).arg(notice.waitingPlace, notice.waitingFolder);
    }
    return joinParagraphs(saved, waiting);
}

} // namespace lumerant::RootRules
