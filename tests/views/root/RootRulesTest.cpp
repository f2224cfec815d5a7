/*
 * Checks the rules the root view uses to turn account state, page names, stored provider and model
 * texts, update releases, generation failures and the notice of earlier images into shown text,
 * tones and choices. Most tests build a table of cases and run each one through the RootRules
 * functions, naming the case in any failure message. The fixture gives each test its own
 * preferences in a temporary folder, so a language chosen in one test never carries into another.
 * Failures always pass through failureGroups first; titles, headings, entries and the copied text
 * are all built from those groups.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "base/Preferences.h"
#include "engine/StagedAnswers.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "service/DirectLatestRelease.h"
#include "support/texts/TextConventions.h"
#include "views/queue/QueueTaskPresentation.h"
#include "views/root/RootRules.h"

namespace lumerant {
namespace {

// Members are built in declaration order, and each is built from the one before it: the folder
// must exist before the preferences take its path, and the preferences before the localizer reads
// them.
class RootRulesTest : public ::testing::Test
{
protected:
    // Expected texts come from the same built-in table the rules read, so most cases follow the
    // table's wording instead of hard-coding English.
    QString t(const QString &key) const { return m_l.t(key); }

    QTemporaryDir m_folder;
    // The temporary folder is removed with the fixture, so every test starts with no stored
    // language.
    Preferences m_preferences{QStringLiteral("root-rules"), m_folder.path()};
    Localizer m_l{m_preferences, LocalizationTable::builtIn()};
};

TEST_F(RootRulesTest, AccountLineAndToneFollowTheFirstRuleThatApplies)
{
    // signedIn and resolved are the two base states; each case copies one and changes only a flag
    // or two, so the case shows which rule wins over the rest.
    AccountLineState signedIn;
    signedIn.isSignedIn = true;
    AccountLineState resolved = signedIn;
    resolved.isAccountStatusResolved = true;

    struct Case
    {
        const char *name;
        AccountLineState state;
        QString line;
        QString tone;
    };
    const QString available = t("accountQuotaAvailable");
    std::vector<Case> cases;
    {
        // Restoring the session wins even over a fully resolved, signed-in state, and its tone
        // stays neutral.
        AccountLineState s = resolved;
        s.isRestoringSession = true;
        cases.push_back({"restoring beats signed in", s, t("authRestoringSession"), "neutral"});
    }
    // A default state is signed out, which gives the sign-in line with a neutral tone.
    cases.push_back({"signed out", AccountLineState{}, t("accountQuotaSignIn"), "neutral"});
    {
        AccountLineState s = resolved;
        // push_back stores a copy of s, so clearing the resolved flag below changes only the
        // second case. The line stays the same in both; only the tone moves, from positive when
        // resolved to warning when not.
        s.accountStatusUpdateRequired = true;
        cases.push_back({"update required while resolved", s, t("accountStatusUpdateRequired"), "positive"});
        s.isAccountStatusResolved = false;
        cases.push_back({"update required, unresolved", s, t("accountStatusUpdateRequired"), "warning"});
    }
    {
        AccountLineState s = resolved;
        // Exemption wins over a unit count of 5: the line becomes the short exempt text, two
        // spaces and a symbol, and the count is not shown.
        s.quotaExempt = true;
        s.availableCreditUnits = 5;
        cases.push_back({"exempt", s, t("accountQuotaExemptShort") + "  \u267E\uFE0F", "positive"});
    }
    // Resolved with no unit count set gives the unavailable text, while the tone stays positive.
    cases.push_back({"no unit count", resolved, t("accountQuotaUnavailable"), "positive"});
    // The count replaces %d, grouped with commas in English: 1000 gives "1,000", a negative count
    // shows as 0, and 2^53 keeps every digit as "9,007,199,254,740,992".
    for (const auto &[units, shown] : std::vector<std::pair<qint64, QString>>{
             {12, "12"}, {-3, "0"}, {1000, "1,000"}, {qint64(1) << 53, "9,007,199,254,740,992"}}) {
        AccountLineState s = resolved;
        s.availableCreditUnits = units;
        // available is copied before replace, so each case starts from the untouched template.
        cases.push_back({"units", s, QString(available).replace("%d", shown), "positive"});
    }
    {
        // The singular text of the credits page, not "1 credits available".
        AccountLineState s = resolved;
        s.availableCreditUnits = 1;
        // A count of exactly 1 takes its own table entry instead of the plural one.
        cases.push_back({"one unit", s, t("accountQuotaAvailableOne").replace("%d", "1"), "positive"});
    }
    {
        // These two cases use the signed-in but unresolved state; with both flags set, refreshing
        // wins, and retrying shows only once refreshing is cleared.
        AccountLineState s = signedIn;
        s.isAccountStatusRefreshing = true;
        s.isAccountStatusRetrying = true;
        cases.push_back({"refreshing beats retrying", s, t("accountStatusSyncing"), "warning"});
        s.isAccountStatusRefreshing = false;
        cases.push_back({"retrying", s, t("accountStatusRetrying"), "warning"});
    }
    // Signed in, unresolved and nothing in progress gives the pending line with a warning tone.
    cases.push_back({"pending", signedIn, t("accountStatusPending"), "warning"});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RootRules::sidebarAccountSubtitle(c.state, m_l), c.line);
        EXPECT_EQ(RootRules::globalStatusTone(c.state), c.tone);
    }
}

// Routing matches page text exactly. A different case, an empty text, a number or a
// 10,000-character text all fall back to promptOnly, with no sidebar selection and nothing to
// restore. recharge routes to itself but selects no sidebar row and is not restorable. Pages that
// are not generation pages keep the promptOnly workflow.
TEST_F(RootRulesTest, PagesRouteByExactText)
{
    struct Case
    {
        QString page;
        QString routed;
        QString selection;
        LumerantWorkflow engine;
        bool restorable;
    };
    const QString longText(10'000, QLatin1Char('x'));
    const std::vector<Case> cases{
        {"promptOnly", "promptOnly", "promptOnly", LumerantWorkflow::promptOnly, true},
        {"faceSwap", "faceSwap", "faceSwap", LumerantWorkflow::faceSwap, true},
        {"productModel", "productModel", "productModel", LumerantWorkflow::productModel, true},
        {"presets", "presets", "presets", LumerantWorkflow::promptOnly, true},
        {"history", "history", "history", LumerantWorkflow::promptOnly, true},
        {"settings", "settings", "settings", LumerantWorkflow::promptOnly, true},
        {"recharge", "recharge", "", LumerantWorkflow::promptOnly, false},
        {"Presets", "promptOnly", "", LumerantWorkflow::promptOnly, false},
        {"faceswap", "promptOnly", "", LumerantWorkflow::promptOnly, false},
        {"", "promptOnly", "", LumerantWorkflow::promptOnly, false},
        {"42", "promptOnly", "", LumerantWorkflow::promptOnly, false},
        {longText, "promptOnly", "", LumerantWorkflow::promptOnly, false},
    };
    for (const Case &c : cases) {
        // Only the first 20 characters go into the trace, so the long case keeps failure messages
        // short.
        SCOPED_TRACE(c.page.left(20).toStdString());
        EXPECT_EQ(RootRules::routedPage(c.page), c.routed);
        EXPECT_EQ(RootRules::sidebarSelection(c.page), c.selection);
        EXPECT_EQ(RootRules::activeWorkflow(c.page), c.engine);
        EXPECT_EQ(RootRules::isRestorablePage(c.page), c.restorable);
    }
}

// The readers map only exact lowercase provider and model names; any other provider text reads as
// openAI, and a model that doesn't belong to the read provider reads as automatic, as
// "grok"/"ultra" shows.
TEST(RootProviderRules, StoredTextsReadThroughTheProvidersTable)
{
    struct Case
    {
        QString provider;
        QString model;
        ImageProvider readProvider;
        ImageModelChoice readModel;
    };
    const std::vector<Case> cases{
        {"openai", "automatic", ImageProvider::openAI, ImageModelChoice::automatic},
        {"openai", "gpt-image-2", ImageProvider::openAI, ImageModelChoice::openAIImage2},
        {"grok", "ultra", ImageProvider::grok, ImageModelChoice::automatic},
        {"animeapi", "ultra-max", ImageProvider::animeAPI, ImageModelChoice::ultraMax},
        {"Grok", "grok-imagine-image", ImageProvider::openAI, ImageModelChoice::automatic},
        {"opnai", "Automatic", ImageProvider::openAI, ImageModelChoice::automatic},
        {"", "", ImageProvider::openAI, ImageModelChoice::automatic},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.provider + "/" + c.model).toStdString());
        EXPECT_EQ(ImageModelChoices::selectedProvider(c.provider), c.readProvider);
        EXPECT_EQ(ImageModelChoices::selectedModel(c.provider, c.model), c.readModel);
    }

    // A replacement comes back only when the stored model doesn't fit the new provider: grok with
    // "ultra" becomes "automatic". A model that fits, or a text matching no model at all, gives
    // nullopt, meaning the stored model is kept.
    EXPECT_EQ(RootRules::modelAfterProviderChange(ImageProvider::grok, "ultra"), QString("automatic"));
    EXPECT_EQ(RootRules::modelAfterProviderChange(ImageProvider::animeAPI, "automatic"), std::nullopt);
    EXPECT_EQ(RootRules::modelAfterProviderChange(ImageProvider::grok, "grok-imagine-image"), std::nullopt);
    EXPECT_EQ(RootRules::modelAfterProviderChange(ImageProvider::openAI, "nonsense"), std::nullopt);
}

// %1 becomes the current version and build joined by a dot ("1.4" and "20" give "1.4.20"), and %2
// the release's ("1.4.21"); every occurrence is filled. With no release, the template comes back
// unchanged.
TEST(RootUpdateRules, MessageCarriesBothVersionStrings)
{
    DirectLatestRelease release;
    release.version = "1.4";
    release.build = 21;
    EXPECT_EQ(RootRules::automaticUpdateMessage("%1 → %2, again %1", "1.4", "20", release), "1.4.20 → 1.4.21, again 1.4.20");
    EXPECT_EQ(RootRules::automaticUpdateMessage("%1 → %2", "1.4", "20", std::nullopt), "%1 → %2");
}

// Each failure gets a fresh random job id, so items with equal index and reason stay distinct;
// grouping reads only the reason and the index.
GenerationFailureItem failed(qint64 outputIndex, const QString &reason)
{
    return {QUuid::createUuid(), outputIndex, reason};
}

// One group per reason, word for word, in the order the reasons first come; each keeps its
// outputs in the notice's order.
TEST(RootFailureRules, FailuresAreGroupedByTheirReason)
{
    using Group = RootRules::FailureGroup;
    // The refused reason holds a line break and markup, to show that reasons are grouped as plain
    // text with nothing escaped or trimmed.
    const QString timeout = QStringLiteral("timed out");
    const QString refused = QStringLiteral("refused\nby the <b>filter</b>");
    const struct
    {
        const char *name;
        QList<GenerationFailureItem> failures;
        QList<Group> groups;
    } cases[] = {
        {"none", {}, {}},
        {"one", {failed(4, timeout)}, {Group{timeout, {4}}}},
        {"two reasons for three outputs",
         {failed(1, timeout), failed(2, refused), failed(3, timeout)},
         {Group{timeout, {1, 3}}, Group{refused, {2}}}},
        {"one reason for all", {failed(2, refused), failed(5, refused), failed(9, refused)}, {Group{refused, {2, 5, 9}}}},
        {"reasons that differ only in case or space stay apart",
         {failed(1, timeout), failed(2, QStringLiteral("Timed out")), failed(3, timeout + u' ')},
         {Group{timeout, {1}}, Group{QStringLiteral("Timed out"), {2}}, Group{timeout + u' ', {3}}}},
        {"an empty reason is one too", {failed(1, {}), failed(2, {})}, {Group{{}, {1, 2}}}},
    };
    // The case name labels any failing row, since the array has no trace of its own.
    for (const auto &c : cases)
        EXPECT_EQ(RootRules::failureGroups(c.failures), c.groups) << c.name;
}

// The title and the line under it say what the list shows: one reason or several, one failed
// image, several for one reason, or several whose reasons are grouped.
TEST_F(RootRulesTest, FailureTitleAndSummarySayWhatTheListShows)
{
    // The title depends only on the group count. The summary also uses the failure count: one
    // failure gives the single text, several in one group give the same-reason text, and several
    // groups give the multiple text, even for 1,200 failures in 3 groups.
    const struct
    {
        qsizetype failures;
        qsizetype groups;
        const char *title;
        const char *summary;
    } cases[] = {
        {1, 1, "failureReason", "failureWindowSingle"},
        {3, 1, "failureReason", "failureWindowSameReason"},
        {3, 2, "failureReasons", "failureWindowMultiple"},
        {1200, 3, "failureReasons", "failureWindowMultiple"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(RootRules::failureTitle(c.groups, m_l), t(QString::fromLatin1(c.title))) << c.failures;
        EXPECT_EQ(RootRules::failureSummary(c.failures, c.groups, m_l),
                  t(QString::fromLatin1(c.summary)).replace("%d", Localizer::number(c.failures, AppLanguage::en)));
    }
    // These two lines fix the English wording itself, so a change to the table fails here as well
    // as in the rules.
    EXPECT_EQ(t("failureReasons"), "Failure reasons");
    EXPECT_EQ(t("failureWindowSameReason").replace("%d", "3"), "3 images failed in this batch, all for the reason below.");
    // One failure to retry takes the singular title, and two take the general one.
    EXPECT_EQ(RootRules::retryTitle(1, m_l), t("retryThis"));
    EXPECT_EQ(RootRules::retryTitle(2, m_l), t("retry"));
}

// Builds the notice through the same two calls used in the test below, not by filling its fields.
StagedAnswersNotice noticeOf(const QStringList &savedFiles, const QStringList &waitingFolders, const QString &place)
{
    StagedAnswersNotice notice;
    notice.addSaved(savedFiles);
    notice.setWaiting(waitingFolders, place);
    return notice;
}

// The notice of images generated earlier, word for word where the wording is the product: each
// part counted as its language counts, the paths as they are (a marker inside one included), the
// folders named or counted, and the parts as two paragraphs.
TEST_F(RootRulesTest, StagedAnswersMessageWordsEachPartInItsLanguage)
{
    const QString place = QStringLiteral("/home/mika/.local/share/Lumerant/PendingResults");
    const QString disk = QStringLiteral("/media/disk/out");
    const QStringList twoOut{"/out/a.jpg", "/out/b.jpg"};
    // Each case holds the exact English and Japanese message for one notice.
    struct Case
    {
        const char *name;
        StagedAnswersNotice notice;
        QString en;
        QString ja;
    };
    // Some rows fill the notice's fields directly, in declaration order, to reach what the helper
    // can't set: 1,200 saved images, a record fault or an unreadable waiting folder. Saved files
    // in folders below one common folder name that folder; folders that share only the root are
    // named when there are two and counted after the first when there are more. Repeated waiting
    // folders count as one, empty ones ask for an output folder, and differing ones are not named.
    // The paths with %1, %2 and %d must come out exactly as written, although the templates use
    // the same markers.
    const Case cases[] = {
        {"one saved", noticeOf({"/out/a.jpg"}, {}, place),
         QStringLiteral("1 image generated earlier was saved to “/out”."), QStringLiteral("以前に生成した画像1枚を「/out」に保存しました。")},
        {"many saved, grouped digits", {1200, "/out", 0, {}, {}, {"/out"}, {}},
         QStringLiteral("1,200 images generated earlier were saved to “/out”."), QStringLiteral("以前に生成した画像1,200枚を「/out」に保存しました。")},
        {"saved in folders below one", noticeOf({"/out/AI_OUTPUT/shoe/a.jpg", "/out/AI_OUTPUT/boot/b.jpg"}, {}, place),
         QStringLiteral("2 images generated earlier were saved to “/out/AI_OUTPUT”."),
         QStringLiteral("以前に生成した画像2枚を「/out/AI_OUTPUT」に保存しました。")},
        {"saved in two folders that share only the root", noticeOf({"/out/a.jpg", "/media/disk/b.jpg", "/out/c.jpg"}, {}, place),
         QStringLiteral("3 images generated earlier were saved to “/out” and “/media/disk”."),
         QStringLiteral("以前に生成した画像3枚を「/out」と「/media/disk」に保存しました。")},
        {"saved in many folders", noticeOf({"/out/a.jpg", "/media/disk/b.jpg", "/srv/c.jpg", "/tmp/d.jpg"}, {}, place),
         QStringLiteral("4 images generated earlier were saved to “/out” and 3 other folders."),
         QStringLiteral("以前に生成した画像4枚を「/out」ほか3個のフォルダに保存しました。")},
        {"one waiting for its folder", noticeOf({}, {disk}, place),
         QStringLiteral("1 image generated earlier is waiting in “") + place + QStringLiteral("” and will be saved once the folder “/media/disk/out” is available again."),
         QStringLiteral("以前に生成した画像1枚が「") + place + QStringLiteral("」に一時保存されています。フォルダ「/media/disk/out」が再び使えるようになると保存されます。")},
        {"waiting with no folder chosen", noticeOf({}, {{}, {}, {}}, place),
         QStringLiteral("3 images generated earlier are waiting in “") + place + QStringLiteral("” and will be saved once you choose an output folder."),
         QStringLiteral("以前に生成した画像3枚が「") + place + QStringLiteral("」に一時保存されています。出力フォルダを選ぶと保存されます。")},
        {"waiting for different folders", noticeOf({}, {disk, "/out", disk}, place),
         QStringLiteral("3 images generated earlier are waiting in “") + place + QStringLiteral("” and will be saved once their folders are available again."),
         QStringLiteral("以前に生成した画像3枚が「") + place + QStringLiteral("」に一時保存されています。それぞれのフォルダが再び使えるようになると保存されます。")},
        {"both, as two paragraphs", noticeOf(twoOut, {disk}, place),
         QStringLiteral("2 images generated earlier were saved to “/out”.\n\n1 image generated earlier is waiting in “") + place
             + QStringLiteral("” and will be saved once the folder “/media/disk/out” is available again."),
         QStringLiteral("以前に生成した画像2枚を「/out」に保存しました。\n\n以前に生成した画像1枚が「") + place
             + QStringLiteral("」に一時保存されています。フォルダ「/media/disk/out」が再び使えるようになると保存されます。")},
        {"a marker inside a path stays as it is", noticeOf({"/a%1/x.jpg", "/b%2/y.jpg"}, {"/b%1", "/b%1"}, "/a%2%d"),
         QStringLiteral("2 images generated earlier were saved to “/a%1” and “/b%2”.\n\n"
                        "2 images generated earlier are waiting in “/a%2%d” and will be saved once the folder “/b%1” is available again."),
         QStringLiteral("以前に生成した画像2枚を「/a%1」と「/b%2」に保存しました。\n\n"
                        "以前に生成した画像2枚が「/a%2%d」に一時保存されています。フォルダ「/b%1」が再び使えるようになると保存されます。")},
        {"one set aside, its record damaged", {0, {}, 0, {}, {}, {}, {}, 1, RecordFault::damaged, place},
         QStringLiteral("1 image generated earlier was not saved: its record is damaged. It is kept in “") + place + QStringLiteral("”."),
         QStringLiteral("以前に生成した画像1枚が「") + place + QStringLiteral("」に一時保存されています。記録が壊れているため保存しませんでした。画像はそこに残してあります。")},
        {"saved, and set aside for a place nobody chose", {1, "/out", 0, {}, {}, {"/out"}, {}, 2, RecordFault::foreignPlace, place},
         QStringLiteral("1 image generated earlier was saved to “/out”.\n\n2 images generated earlier were not saved: their records name "
                        "places you did not choose for images. They are kept in “")
             + place + QStringLiteral("”."),
         QStringLiteral("以前に生成した画像1枚を「/out」に保存しました。\n\n以前に生成した画像2枚が「") + place
             + QStringLiteral("」に一時保存されています。記録が選ばれていない場所を指しているため保存しませんでした。画像はそこに残してあります。")},
        {"set aside for a file without it", {0, {}, 0, {}, {}, {}, {}, 1, RecordFault::foreignFile, place},
         QStringLiteral("1 image generated earlier was not saved: its record names a file that does not hold it. It is kept in “") + place
             + QStringLiteral("”."),
         QStringLiteral("以前に生成した画像1枚が「") + place + QStringLiteral("」に一時保存されています。記録が画像を含まないファイルを指しているため保存しませんでした。画像はそこに残してあります。")},
        {"the waiting folder cannot be read", {0, {}, 0, {}, {}, {}, {}, 0, RecordFault::damaged, {}, place},
         QStringLiteral("The folder “") + place
             + QStringLiteral("”, where generated images are kept until they are saved, can't be read or written. Images that may be "
                              "kept there won't be generated again until it can be read."),
         QStringLiteral("生成した画像を保存前に一時保存するフォルダ「") + place
             + QStringLiteral("」を読み書きできません。そこに一時保存されている可能性のある画像は保留し、フォルダを読めるようになるまで再生成しません。")},
        {"nothing to tell", {}, {}, {}},
    };
    // The localizer is shared across cases, so the language is set again before each call.
    for (const Case &c : cases) {
        m_l.setSelected(QStringLiteral("en"));
        EXPECT_EQ(RootRules::stagedAnswersMessage(c.notice, m_l), c.en) << c.name;
        m_l.setSelected(QStringLiteral("ja"));
        EXPECT_EQ(RootRules::stagedAnswersMessage(c.notice, m_l), c.ja) << c.name;
    }

    // Every language keeps the conventions of the texts the user reads, in each form of the notice.
    for (const Case &c : cases) {
        // Collects the message for every language; conventionBreaches then lists each text that
        // breaks a convention, and the list is joined by line breaks in the failure message.
        const test::ShownText shown = test::shownInEveryLanguage(QString::fromLatin1(c.name), [&](AppLanguage language) {
            // rawValue gives the language code in the text form setSelected takes.
            m_l.setSelected(rawValue(language));
            return RootRules::stagedAnswersMessage(c.notice, m_l);
        });
        const QStringList breaches = test::conventionBreaches(shown);
        EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
    }
}

// The folder shown in the file manager holds every saved answer, or is the first one's when they
// share only the root; the notice is empty once nothing is saved and nothing waits.
TEST(StagedAnswersNoticeRules, TheShownFolderHoldsTheSavedAnswersWherePossible)
{
    // One file makes its own folder the shown folder.
    StagedAnswersNotice notice;
    notice.addSaved({"/out/AI_OUTPUT/a/1.jpg"});
    EXPECT_EQ(notice.savedFolder, "/out/AI_OUTPUT/a");
    // saved counts files across calls (1 + 2 = 3). Files in sibling folders move the shown folder
    // up to their common parent, while savedFolders keeps each distinct folder.
    notice.addSaved({"/out/AI_OUTPUT/b/2.jpg", "/out/AI_OUTPUT/a/3.jpg"});
    EXPECT_EQ(notice.saved, 3);
    EXPECT_EQ(notice.savedFolder, "/out/AI_OUTPUT");
    EXPECT_EQ(notice.savedFolders, QStringList({"/out/AI_OUTPUT/a", "/out/AI_OUTPUT/b"}));
    // A file that shares only the root with the others makes the shown folder the first saved
    // folder again.
    notice.addSaved({"/media/disk/4.jpg"});
    EXPECT_EQ(notice.savedFolder, "/out/AI_OUTPUT/a") << "only the root is shared";
    EXPECT_EQ(StagedAnswersNotice{}.isEmpty(), true);
    StagedAnswersNotice waiting;
    waiting.setWaiting({"/out"}, "/data/PendingResults");
    EXPECT_FALSE(waiting.isEmpty());
    // Setting no waiting folders empties the notice and clears the place, even though a place was
    // passed.
    waiting.setWaiting({}, "/data/PendingResults");
    EXPECT_TRUE(waiting.isEmpty());
    EXPECT_EQ(waiting.waitingPlace, QString());
}

// The copied text keeps its plain "#3  reason", a shared reason once after all its outputs.
TEST_F(RootRulesTest, TheCopiedErrorListsEachReasonOnceAfterItsOutputs)
{
    // The reason's line break and markup are copied as they are.
    const QString reason = "line one\nline two <b>not bold</b>";
    // Different reasons each get "#n", two spaces and the reason, separated by a blank line.
    EXPECT_EQ(RootRules::copiedError(RootRules::failureGroups({failed(3, "first"), failed(7, reason)}), m_l),
              "#3  first\n\n#7  " + reason);
    // A shared reason appears once, after all its outputs, and groups keep the order in which
    // their reasons first came, so it comes before "other".
    EXPECT_EQ(RootRules::copiedError(RootRules::failureGroups({failed(3, reason), failed(5, "other"), failed(7, reason)}), m_l),
              "#3, #7  " + reason + "\n\n#5  other");
    QList<GenerationFailureItem> many;
    for (qint64 index = 1; index <= 1200; ++index)
        many.append(failed(index, reason));
    // 1,200 consecutive outputs collapse to one range instead of 1,200 numbers.
    EXPECT_EQ(RootRules::copiedError(RootRules::failureGroups(many), m_l), "#1–#1200  " + reason) << "a run reads as a range";
    // With no groups, the copied text is empty.
    EXPECT_EQ(RootRules::copiedError({}, m_l), "");
}

// Each entry is read as the queue reads its error lines, with the colon each language writes; a
// shared reason follows the count and the numbers of its outputs.
TEST_F(RootRulesTest, EntriesReadAsTheQueueNumbersItsErrors)
{
    // The job mirrors the failure, so the queue's own error line can serve as the expected entry
    // in each language.
    const GenerationFailureItem item = failed(2, QStringLiteral("timed out"));
    ImageJob job;
    job.outputIndex = item.outputIndex;
    job.status = JobStatus::failed;
    job.error = item.reason;
    const RootRules::FailureGroup one{item.reason, {2}};
    const RootRules::FailureGroup shared{item.reason, {2, 5, 11}};
    const struct
    {
        const char *language;
        const char16_t *one;
        const char16_t *sharedHeading;
        const char16_t *sharedEntry;
    } rows[] = {
        {"zhHans", u"#2：timed out", u"3 张图片 · #2、#5、#11", u"3 张图片 · #2、#5、#11：timed out"},
        {"ko", u"#2: timed out", u"이미지 3장 · #2, #5, #11", u"이미지 3장 · #2, #5, #11: timed out"},
        {"en", u"#2: timed out", u"3 images · #2, #5, #11", u"3 images · #2, #5, #11: timed out"},
        {"ja", u"#2：timed out", u"3枚・#2、#5、#11", u"3枚・#2、#5、#11：timed out"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.language);
        m_l.setSelected(QString::fromLatin1(row.language));
        // Chinese and Japanese join the number and the reason with a full-width colon; Korean and
        // English use a colon and a space.
        EXPECT_EQ(RootRules::failureEntry(one, m_l), QString::fromUtf16(row.one));
        // The single entry must match the first line the queue writes for the same job.
        EXPECT_EQ(RootRules::failureEntry(one, m_l), QueueTaskPresentation::errorLines(m_l.language(), {job}).value(0));
        // A group with one output is headed by its number alone; a shared group's heading adds the
        // count and joins the numbers with the language's separator.
        EXPECT_EQ(RootRules::failureHeading(one, m_l), QStringLiteral("#2"));
        EXPECT_EQ(RootRules::failureHeading(shared, m_l), QString::fromUtf16(row.sharedHeading));
        EXPECT_EQ(RootRules::failureEntry(shared, m_l), QString::fromUtf16(row.sharedEntry));
    }
}

// A large group is headed by its count and its outputs' runs, never every number: runs of three or
// more read as ranges with each language's dash, the rest listed with its separator.
TEST_F(RootRulesTest, AGroupsOutputsJoinTheirRunsAsRanges)
{
    // The outputs are listed from 1200 down to 1, yet the heading reads "#1–#1200", so the order
    // in the list does not decide how runs are found.
    QList<qint64> thousand;
    for (qint64 index = 1200; index >= 1; --index)
        thousand.append(index);
    const RootRules::FailureGroup all{QStringLiteral("timed out"), thousand};
    // In gaps, 1 to 3 form a range and 5 stands alone. In pairs, the run of two (1, 2) is listed
    // number by number, while 7 to 10 become a range.
    const RootRules::FailureGroup gaps{QStringLiteral("timed out"), {1, 2, 3, 5}};
    const RootRules::FailureGroup pairs{QStringLiteral("timed out"), {1, 2, 4, 7, 8, 9, 10}};
    const struct
    {
        const char *language;
        const char16_t *all;
        const char16_t *gaps;
        const char16_t *pairs;
    } rows[] = {
        {"en", u"1,200 images · #1–#1200", u"4 images · #1–#3, #5", u"7 images · #1, #2, #4, #7–#10"},
        {"zhHans", u"1,200 张图片 · #1–#1200", u"4 张图片 · #1–#3、#5", u"7 张图片 · #1、#2、#4、#7–#10"},
        {"ko", u"이미지 1,200장 · #1–#1200", u"이미지 4장 · #1–#3, #5", u"이미지 7장 · #1, #2, #4, #7–#10"},
        {"ja", u"1,200枚・#1〜#1200", u"4枚・#1〜#3、#5", u"7枚・#1、#2、#4、#7〜#10"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.language);
        m_l.setSelected(QString::fromLatin1(row.language));
        EXPECT_EQ(RootRules::failureHeading(all, m_l), QString::fromUtf16(row.all));
        EXPECT_EQ(RootRules::failureHeading(gaps, m_l), QString::fromUtf16(row.gaps));
        EXPECT_EQ(RootRules::failureHeading(pairs, m_l), QString::fromUtf16(row.pairs));
    }
}

// The window lists only failures whose jobs are still failed: a job a pass saved since, one put
// back to waiting, or one that left the queue has nothing left to tell.
TEST(RootFailureRules, OnlyJobsStillFailedAreListed)
{
    // Builds a job that carries the failure's id and output index with the status given.
    const auto jobWith = [](const GenerationFailureItem &item, JobStatus status) {
        ImageJob job;
        job.id = item.jobID;
        job.outputIndex = item.outputIndex;
        job.status = status;
        return job;
    };
    const GenerationFailureItem saved = failed(1, "folder");
    const GenerationFailureItem still = failed(2, "refused");
    const GenerationFailureItem waiting = failed(3, "folder");
    const GenerationFailureItem gone = failed(4, "refused");
    // No job is made for gone, so it stands for a failure whose job left the queue.
    const QList<ImageJob> jobs{jobWith(saved, JobStatus::completed), jobWith(still, JobStatus::failed),
                               jobWith(waiting, JobStatus::waiting)};
    // Of the four failures, only still's job is failed; the completed, waiting and missing ones
    // are dropped.
    const QList<GenerationFailureItem> current = RootRules::currentFailures({saved, still, waiting, gone}, jobs);
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(current.first().jobID, still.jobID);
    // A list whose only failure has completed since leaves nothing to show.
    EXPECT_TRUE(RootRules::currentFailures({saved}, jobs).isEmpty());
}

} // namespace
} // namespace lumerant
