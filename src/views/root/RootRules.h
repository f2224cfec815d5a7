#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "model/AppLanguage.h"
#include "model/GenerationFailureNotice.h"
#include "model/GenerationOptions.h"
#include "model/ImageJob.h"

namespace lumerant {

class Localizer;
struct DirectLatestRelease;
struct StagedAnswersNotice;

// What the account line and the status tone are computed from.
struct AccountLineState
{
    bool isRestoringSession = false;
    bool isSignedIn = false;
    bool accountStatusUpdateRequired = false;
    bool isAccountStatusResolved = false;
    bool quotaExempt = false;
    std::optional<qint64> availableCreditUnits;
    bool isAccountStatusRefreshing = false;
    bool isAccountStatusRetrying = false;
};

// The window's decisions that depend only on their inputs: page routing, the account line, the
// provider menu's reading of the stored texts, the update message, the failure window's texts and
// the notice of images generated earlier.
namespace RootRules {

inline const QString promptOnlyPage = QStringLiteral("promptOnly");
inline const QString rechargePage = QStringLiteral("recharge");

// The page the window shows for a stored text: exact, case-sensitive; anything else is promptOnly.
QString routedPage(const QString &page);
// The sidebar row shown as selected; empty on the credits page and for unknown texts.
QString sidebarSelection(const QString &page);
// The pages a launch or a menu command may show (every page but the credits page).
bool isRestorablePage(const QString &page);
bool isWorkflowPage(const QString &page);
LumerantWorkflow activeWorkflow(const QString &page);

QString sidebarAccountSubtitle(const AccountLineState &state, const Localizer &l);
// "neutral", "positive" or "warning".
QString globalStatusTone(const AccountLineState &state);

// The model to store after a provider change, when the stored one is foreign to the new provider.
std::optional<QString> modelAfterProviderChange(ImageProvider provider, const QString &modelRaw);

// "%1" takes the running version, "%2" the release's; without a release the text stays as it is.
QString automaticUpdateMessage(const QString &text, const QString &marketingVersion, const QString &buildVersion,
                               const std::optional<DirectLatestRelease> &release);
QString releaseCandidate(const DirectLatestRelease &release);

// The failures of a run that share one reason, word for word, with the outputs that failed for
// it in the order the notice lists them.
struct FailureGroup
{
    QString reason;
    QList<qint64> outputIndices;

    bool operator==(const FailureGroup &) const = default;
};
// One group per reason, in the order each reason first comes.
QList<FailureGroup> failureGroups(const QList<GenerationFailureItem> &failures);
// The failures whose jobs are still there and still failed: one that a later pass saved, or that
// left the queue, has nothing left to tell.
QList<GenerationFailureItem> currentFailures(const QList<GenerationFailureItem> &failures, const QList<ImageJob> &jobs);
// The outputs of a group, as the queue numbers them, runs as ranges: "#3", "#3, #7", "#1–#3, #5"
// (LanguageJoins::numberedItems).
QString failureNumbers(AppLanguage language, const FailureGroup &group);
// What heads a group in the window: its outputs, after their count where there are several
// ("2 images · #3, #7").
QString failureHeading(const FailureGroup &group, const Localizer &l);
// A group as a screen reader reads it, its heading before its reason, as the queue reads an
// error line: "#2: reason", "2 images · #3, #7: reason"; "#2：reason" in Chinese and Japanese.
QString failureEntry(const FailureGroup &group, const Localizer &l);
// "<outputs>  <reason>" for every group, separated by one empty line: the plain text that is copied.
QString copiedError(const QList<FailureGroup> &groups, const Localizer &l);
// The window's title: one reason, or several.
QString failureTitle(qsizetype groupCount, const Localizer &l);
// What the window says above its list: one failed image, several for one reason, or several
// whose reasons are grouped.
QString failureSummary(qsizetype failureCount, qsizetype groupCount, const Localizer &l);
QString retryTitle(qsizetype count, const Localizer &l);

// Where the images generated earlier went and where the others wait, one paragraph each, leaving
// out a part with no images: "2 images generated earlier were saved to “/out”." Folders beside
// the one shown are named when there is one, else counted; answers waiting for several folders
// wait for "their folders"."
QString stagedAnswersMessage(const StagedAnswersNotice &notice, const Localizer &l);

} // namespace RootRules

} // namespace lumerant
