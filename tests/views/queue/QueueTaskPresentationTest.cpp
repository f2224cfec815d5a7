/*
 * Checks the pure functions that turn queue jobs into what rows, cards and counters show: status
 * words and colours, numbered error lines, one-line display names, action flags, open effects and
 * path highlighting. Counts, positions and row descriptions are compared as exact strings in
 * English, Simplified Chinese, Korean and Japanese, including grouped large numbers.
 * QueueTaskPlace is checked for the counter text and the step targets of a shown task within a
 * listed sequence. The last tests read the built-in localisation table directly, and run composed
 * texts through the shared convention checker.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "localisation/LanguageJoins.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "base/Preferences.h"
#include "views/queue/QueueTaskPlace.h"
#include "views/queue/QueueTaskPresentation.h"
#include "views/queue/QueueTestSupport.h"
#include "support/texts/TextConventions.h"

using namespace lumerant;
using lumerant::test::queueJob;

namespace {

using R = QueueColorRole;

} // namespace

TEST(QueueTaskPresentation, StatusWordsAndColours)
{
    struct Case
    {
        JobStatus status;
        QueueStatusStyle expected;
    };
    // Generating, completed and failed get a 0.92 badge opacity with white text; waiting and
    // stopped get a faint 0.16 badge with primary text. Failed alone uses red for both the row and
    // the badge.
    const QList<Case> cases{
        {JobStatus::waiting, {"waiting", R::secondary, R::secondary, 0.16, R::primary}},
        {JobStatus::generating, {"running", R::secondary, R::coral, 0.92, R::white}},
        {JobStatus::completed, {"done", R::secondary, R::green, 0.92, R::white}},
        {JobStatus::failed, {"failed", R::red, R::red, 0.92, R::white}},
        // A stopped task reads as one, not as the Stop button's label.
        {JobStatus::stopped, {"stopped", R::secondary, R::secondary, 0.16, R::primary}},
    };
    for (const Case &c : cases) {
        const QueueStatusStyle style = QueueTaskPresentation::statusStyle(c.status);
        // Labels every failure with the status key, so a mismatch inside the loop names its case.
        SCOPED_TRACE(style.key.toStdString());
        EXPECT_EQ(style.key, c.expected.key);
        EXPECT_EQ(style.rowColor, c.expected.rowColor);
        EXPECT_EQ(style.badgeColor, c.expected.badgeColor);
        EXPECT_DOUBLE_EQ(style.badgeOpacity, c.expected.badgeOpacity);
        EXPECT_EQ(style.badgeTextColor, c.expected.badgeTextColor);
    }
    // The counts braces are status, completed, total and failed, as the countsLine cases show.
    // With no failures the counts stay secondary; the failed case with one failure of two turns
    // them red.
    EXPECT_EQ(QueueTaskPresentation::countsColor({JobStatus::completed, 2, 2, 0}), R::secondary);
    EXPECT_EQ(QueueTaskPresentation::countsColor({JobStatus::failed, 1, 2, 1}), R::red);
}

// Only failed jobs that carry an error text give a line, kept in job order. Job 5 fails without
// text and job 1 has text but completed, so both are skipped.
TEST(QueueTaskPresentation, ErrorLinesFollowJobOrderAndAreCapped)
{
    // A 100 KiB error text, far beyond the cap, to force truncation.
    const QString huge(100 * 1024, QLatin1Char('x'));
    const QList<ImageJob> jobs{
        queueJob("/s", 0, JobStatus::failed, std::nullopt, "quota"),
        queueJob("/s", 5, JobStatus::failed),
        queueJob("/s", 1, JobStatus::completed, std::nullopt, "stale"),
        queueJob("/s", 3, JobStatus::failed, std::nullopt, "%1 <b>bold</b>"),
        queueJob("/s", 4, JobStatus::failed, std::nullopt, huge),
    };
    const QStringList lines = QueueTaskPresentation::errorLines(AppLanguage::en, jobs);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), "#0: quota");
    // The text is kept verbatim: "%1" is not substituted and the markup is not escaped.
    EXPECT_EQ(lines.at(1), "#3: %1 <b>bold</b>");
    // An over-long text is cut to errorTextLimit UTF-16 units and followed by a single horizontal
    // ellipsis.
    EXPECT_EQ(lines.at(2), "#4: " + huge.left(QueueTaskPresentation::errorTextLimit) + QChar(0x2026));
    // Chinese and Japanese follow the number with their full-width colon; Korean as English.
    EXPECT_EQ(QueueTaskPresentation::errorLines(AppLanguage::zhHans, jobs).first(), QStringLiteral("#0\uFF1Aquota"));
    EXPECT_EQ(QueueTaskPresentation::errorLines(AppLanguage::ja, jobs).first(), QStringLiteral("#0\uFF1Aquota"));
    EXPECT_EQ(QueueTaskPresentation::errorLines(AppLanguage::ko, jobs).first(), "#0: quota");

    // A cap that falls inside a surrogate pair keeps the pair whole or drops it.
    const QString emoji = QString(QueueTaskPresentation::errorTextLimit - 1, QLatin1Char('y')) + QStringLiteral("😀😀");
    const QString capped =
        QueueTaskPresentation::errorLines(AppLanguage::en, {queueJob("/s", 0, JobStatus::failed, std::nullopt, emoji)}).first();
    // The character just before the ellipsis must not be a high surrogate left without its low
    // half.
    EXPECT_FALSE(capped.at(capped.size() - 2).isHighSurrogate());
}

TEST(QueueTaskPresentation, NamesAreOneLineOfPlainText)
{
    // The name is the file name of the path, with each line break replaced by a space; \n and \r
    // each become one space.
    EXPECT_EQ(QueueTaskPresentation::displayName("/in/two\nlines\r.png", "AI"), "two lines .png");
    // The right-to-left override is dropped, so the name reads in stored order.
    EXPECT_EQ(QueueTaskPresentation::displayName(QStringLiteral("/in/\u202Egnp.exe"), "AI"), "gnp.exe");
    // The paragraph separator becomes a space and the directional isolates are removed: "a",
    // space, "b", "c".
    EXPECT_EQ(QueueTaskPresentation::displayName(QStringLiteral("/in/a\u2029b\u2066c\u2069.png"), "AI"), "a bc.png");
    // Markup passes through as literal characters; the name is plain text, not HTML.
    EXPECT_EQ(QueueTaskPresentation::displayName("/in/<img src=x>.png", "AI"), "<img src=x>.png");
    // The prompt-only source has no file name, so the fallback label passed as the second argument
    // is used.
    EXPECT_EQ(QueueTaskPresentation::displayName(ImageJob::promptOnlySourcePath, "AI"), "AI");
}

TEST(QueueTaskPresentation, CardAndRowFlags)
{
    const SourceTaskGroup image{"/in/a.png", {}};
    const SourceTaskGroup prompt{ImageJob::promptOnlySourcePath, {}};
    const QueueWorkspaceState idle{LumerantWorkflow::productModel, false, false, false, false};
    // Unlike idle, this state sets its first two booleans.
    const QueueWorkspaceState runningFree{LumerantWorkflow::faceSwap, true, true, false, false};

    // The third argument is the selected set; the path is in it, so the card is selected and
    // clicking it selects its source.
    const QueueTaskFlags card = QueueTaskPresentation::flags(image, idle, {"/in/a.png"});
    EXPECT_TRUE(card.selected && card.canEdit && card.canRegenerate && card.canReveal);
    EXPECT_EQ(card.clickSelects, "/in/a.png");

    // In the busy state nothing is editable or regenerable, but reveal stays on because it does
    // not change the queue.
    const QueueTaskFlags busy = QueueTaskPresentation::flags(image, runningFree, {});
    EXPECT_FALSE(busy.selected || busy.canEdit || busy.canRegenerate);
    EXPECT_TRUE(busy.canReveal);

    // A prompt-only task has no file to reveal, and a click on it selects nothing.
    const QueueTaskFlags promptFlags = QueueTaskPresentation::flags(prompt, idle, {});
    EXPECT_TRUE(promptFlags.isPromptOnly);
    EXPECT_FALSE(promptFlags.canReveal);
    EXPECT_FALSE(promptFlags.clickSelects);
}

TEST(QueueTaskPresentation, CardOpenSelectsThenTogglesOrPreviews)
{
    const SourceTaskGroup image{"/in/a.png", {}};
    const SourceTaskGroup prompt{ImageJob::promptOnlySourcePath, {}};
    // Outside selection mode, opening a card selects its source and previews it; inside selection
    // mode the middle flag is set and no preview is opened.
    EXPECT_EQ(QueueTaskPresentation::cardOpen(image, false), (QueueOpenEffect{"/in/a.png", false, "/in/a.png"}));
    EXPECT_EQ(QueueTaskPresentation::cardOpen(image, true), (QueueOpenEffect{"/in/a.png", true, std::nullopt}));
    // The prompt-only card never selects a source, but it still previews under its own path.
    EXPECT_EQ(QueueTaskPresentation::cardOpen(prompt, false),
              (QueueOpenEffect{std::nullopt, false, ImageJob::promptOnlySourcePath}));
    EXPECT_EQ(QueueTaskPresentation::cardOpen(prompt, true), (QueueOpenEffect{std::nullopt, true, std::nullopt}));
}

TEST(QueueTaskPresentation, HighlightComparesStandardisedPaths)
{
    const SourceTaskGroup image{"/in/a/x.png", {}};
    // Paths are compared after cleaning, so the "./" segment does not prevent a match.
    EXPECT_TRUE(QueueTaskPresentation::isHighlighted(image, QString("/in/a/./x.png")));
    EXPECT_FALSE(QueueTaskPresentation::isHighlighted(image, QString("/in/a/y.png")));
    // With no highlighted path, no card is highlighted.
    EXPECT_FALSE(QueueTaskPresentation::isHighlighted(image, std::nullopt));
}

// Japanese sets a count against its label and lists with its own middle dot, as its table texts
// do; the other languages keep a space and the narrow dot between spaces.
TEST(QueueTaskPresentation, CountTextsInTheUsersLanguage)
{
    // One row of expected texts per language; the fields are read in the loop below.
    const struct
    {
        AppLanguage language;
        const char16_t *counts;
        const char16_t *waiting;
        const char16_t *selected;
        // A stopped row, third of thirty.
        const char16_t *stoppedRow;
        // Counts of four digits and more, grouped.
        const char16_t *largeCounts;
        const char16_t *largeWaiting;
        // A preview's place among its tasks or results: the third of five, the 1,234th of
        // 10,000, none of none, and one without a place among five; a list entry's place.
        const char16_t *place;
        const char16_t *largePlace;
        const char16_t *noneOfNone;
        const char16_t *noPlace;
        const char16_t *listPlace;
    } cases[] = {
        {AppLanguage::en, u"Completed 2/4 · Failed 1", u"Waiting 3 / ∞", u"Selected 2", u"3 of 30 · Completed 2/4 · Failed 0 · Stopped",
         u"Completed 1,000/1,200 · Failed 1,000", u"Waiting 12,345 / ∞", u"3 of 5", u"1,234 of 10,000", u"0 of 0", u"– of 5",
         u"3 of 30"},
        {AppLanguage::zhHans, u"已完成 2/4 · 失败 1", u"等待中 3 / ∞", u"已选 2", u"第 3 项，共 30 项 · 已完成 2/4 · 失败 0 · 已停止",
         u"已完成 1,000/1,200 · 失败 1,000", u"等待中 12,345 / ∞", u"第 3 张，共 5 张", u"第 1,234 张，共 10,000 张",
         u"第 0 张，共 0 张", u"第 – 张，共 5 张", u"第 3 项，共 30 项"},
        {AppLanguage::ko, u"완료 2/4 · 실패 1", u"대기 중 3 / ∞", u"선택됨 2", u"30개 중 3번째 · 완료 2/4 · 실패 0 · 중지됨",
         u"완료 1,000/1,200 · 실패 1,000", u"대기 중 12,345 / ∞", u"5개 중 3번째", u"10,000개 중 1,234번째", u"0개 중 0번째",
         u"5개 중 –번째", u"30개 중 3번째"},
        {AppLanguage::ja, u"完了2/4・失敗1", u"待機中3 / ∞", u"選択中2", u"30件中3件目・完了2/4・失敗0・停止済み",
         u"完了1,000/1,200・失敗1,000", u"待機中12,345 / ∞", u"5件中3件目", u"10,000件中1,234件目", u"0件中0件目", u"5件中–件目",
         u"30件中3件目"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.language).toStdString());
        // The counts braces are status, completed 2, total 4 and failed 1.
        EXPECT_EQ(QueueTaskPresentation::countsLine(c.language, {JobStatus::failed, 2, 4, 1}), QString::fromUtf16(c.counts));
        EXPECT_EQ(QueueTaskPresentation::waitingCount(c.language, 3), QString::fromUtf16(c.waiting));
        EXPECT_EQ(QueueTaskPresentation::selectedCountLine(c.language, 2), QString::fromUtf16(c.selected));
        // A stopped row with no error lines: the place, the counts, then the status word.
        EXPECT_EQ(
            QueueTaskPresentation::rowDescription(c.language, QString::fromUtf16(c.listPlace), {JobStatus::stopped, 2, 4, 0}, {}),
            QString::fromUtf16(c.stoppedRow));
        // Four-digit counts are grouped with commas in every language, not only English.
        EXPECT_EQ(QueueTaskPresentation::countsLine(c.language, {JobStatus::failed, 1000, 1200, 1000}),
                  QString::fromUtf16(c.largeCounts));
        EXPECT_EQ(QueueTaskPresentation::waitingCount(c.language, 12345), QString::fromUtf16(c.largeWaiting));
        // counter takes a zero-based index: 2 of 5 reads as the third.
        EXPECT_EQ(QueueTaskPresentation::counter(c.language, 2, 5), QString::fromUtf16(c.place));
        EXPECT_EQ(QueueTaskPresentation::counter(c.language, 1233, 10000), QString::fromUtf16(c.largePlace));
        // Index 0 of 0 and no index of 0 give the same "none of none" text.
        EXPECT_EQ(QueueTaskPresentation::counter(c.language, 0, 0), QString::fromUtf16(c.noneOfNone));
        EXPECT_EQ(QueueTaskPresentation::counter(c.language, std::nullopt, 0), QString::fromUtf16(c.noneOfNone));
        // With no index but a non-empty total, a dash stands in for the position.
        EXPECT_EQ(QueueTaskPresentation::counter(c.language, std::nullopt, 5), QString::fromUtf16(c.noPlace));
        // listPosition is zero-based as well: index 2 of 30 reads as the third.
        EXPECT_EQ(QueueTaskPresentation::listPosition(c.language, 2, 30), QString::fromUtf16(c.listPlace));
    }
    // A row reads its place and all it shows beside its title: counts, status word, error lines.
    EXPECT_EQ(QueueTaskPresentation::rowDescription(AppLanguage::en, "3 of 30", {JobStatus::failed, 2, 4, 1}, {"#3: timed out"}),
              "3 of 30 · Completed 2/4 · Failed 1 · Failed · #3: timed out");
    // With no error lines the description ends at the status word.
    EXPECT_EQ(QueueTaskPresentation::rowDescription(AppLanguage::en, "1 of 1", {JobStatus::completed, 3, 3, 0}, {}),
              "1 of 1 · Completed 3/3 · Failed 0 · Completed");
}

// A task the queue does not list has no place: no position is borrowed, and a step lands on the
// first listed task.
TEST(QueueTaskPlace, PositionCounterAndStepsAmongTheListedTasks)
{
    const QStringList listed{"/a", "/b", "/c"};
    // 1,500 entries, enough to exercise digit grouping in the counter.
    QStringList many;
    for (int i = 0; i < 1500; ++i)
        many.append("/" + QString::number(i));
    const struct
    {
        const char *name;
        QStringList listed;
        QString shown;
        QString counter;
        bool back;
        bool forward;
        // Expected targets for a step up and a step down, as indexes into the listed paths.
        std::optional<qsizetype> up;
        std::optional<qsizetype> down;
    } cases[] = {
        {"first", listed, "/a", "1 of 3", false, true, 0, 1},
        {"middle", listed, "/b", "2 of 3", true, true, 0, 2},
        {"last: a step past the end stays", listed, "/c", "3 of 3", true, false, 1, 2},
        {"not listed", listed, "/hidden", "– of 3", false, true, 0, 0},
        {"nothing shown", listed, QString(), "– of 3", false, true, 0, 0},
        {"nothing listed", {}, "/a", "0 of 0", false, false, std::nullopt, std::nullopt},
        {"among many, grouped", many, "/0", "1 of 1,500", false, true, 0, 1},
        {"not listed among many", many, "/hidden", "– of 1,500", false, true, 0, 0},
    };
    for (const auto &c : cases) {
        // Builds the place from the listed order and the shown path; an empty or absent shown path
        // gets no index.
        const QueueTaskPlace place = QueueTaskPlace::of(c.listed, c.shown);
        EXPECT_EQ(place.counter(AppLanguage::en), c.counter) << c.name;
        // canStep(-1) and canStep(1) ask whether a step back or forward is possible; target gives
        // the index that step would land on.
        EXPECT_EQ(place.canStep(-1), c.back) << c.name;
        EXPECT_EQ(place.canStep(1), c.forward) << c.name;
        EXPECT_EQ(place.target(-1), c.up) << c.name;
        EXPECT_EQ(place.target(1), c.down) << c.name;
    }
}

TEST(QueueTaskPresentation, RevealTextsNameTheFileManager)
{
    // Both reveal keys are read from the built-in table, so a stray platform-specific name is
    // caught in every supported language.
    for (const char *key : {"showFinder", "showResultFinder"}) {
        for (AppLanguage language : AppLanguages::supported()) {
            const QString text = Localizer::tableText(LocalizationTable::builtIn(), key, language);
            // Fails if either of the two names it checks appears in the text.
            EXPECT_FALSE(text.contains("Finder") || text.contains(QStringLiteral("访达"))) << key << ": " << qPrintable(text);
        }
    }
}

// What the queue composes from the table's words keeps the table's conventions in every language,
// a failed row and a gallery card read whole among them.
TEST(QueueTaskPresentation, ComposedTextsKeepTheTextConventions)
{
    // One failed job at index 2 with an error, used to build the failed row's error line.
    const QList<ImageJob> jobs{queueJob("/s", 2, JobStatus::failed, std::nullopt, "timed out")};
    // Each entry pairs a label with a function that builds the text for a given language;
    // shownInEveryLanguage collects it for all of them.
    const QList<test::ShownText> texts{
        test::shownInEveryLanguage("row of a failed task",
                                   [&](AppLanguage language) {
                                       // A full failed row: the list position, the counts with one
                                       // failure, and the numbered error line, all in one
                                       // language.
                                       return QueueTaskPresentation::rowDescription(
                                           language, QueueTaskPresentation::listPosition(language, 2, 30),
                                           {JobStatus::failed, 1, 2, 1}, QueueTaskPresentation::errorLines(language, jobs));
                                   }),
        test::shownInEveryLanguage("row of a stopped task",
                                   [](AppLanguage language) {
                                       return QueueTaskPresentation::rowDescription(
                                           language, QueueTaskPresentation::listPosition(language, 0, 1),
                                           {JobStatus::stopped, 1, 2, 0}, {});
                                   }),
        test::shownInEveryLanguage("gallery card of a completed task",
                                   [](AppLanguage language) {
                                       // cardName joins a file name with its status word.
                                       return QueueTaskPresentation::cardName(language, "a.png", JobStatus::completed);
                                   }),
        test::shownInEveryLanguage("gallery card of the prompt-only task",
                                   [](AppLanguage language) {
                                       // The prompt-only card is named by the table's
                                       // generatedSource text rather than by a file name.
                                       return QueueTaskPresentation::cardName(
                                           language, Localizer::tableText(QStringLiteral("generatedSource"), language),
                                           JobStatus::stopped);
                                   }),
        test::shownInEveryLanguage("remove button of the prompt-only task",
                                   [](AppLanguage language) {
                                       // removeNamed filled with the subject actionSubject gives
                                       // when its flag is true; the label names this the
                                       // prompt-only task's button, and "x" is the passed name.
                                       return LanguageJoins::named(
                                           language, Localizer::tableText(QStringLiteral("removeNamed"), language),
                                           QueueTaskPresentation::actionSubject(language, true, QStringLiteral("x")));
                                   }),
        test::shownInEveryLanguage("waiting count",
                                   [](AppLanguage language) { return QueueTaskPresentation::waitingCount(language, 3); }),
        test::shownInEveryLanguage("selected count",
                                   [](AppLanguage language) { return QueueTaskPresentation::selectedCountLine(language, 2); }),
        test::shownInEveryLanguage("folder header of 1,200 images",
                                   [](AppLanguage language) { return QueueTaskPresentation::sectionName(language, "/photos/a", 1200); }),
    };
    for (const test::ShownText &text : texts) {
        // conventionBreaches returns one message per broken convention; the list must be empty,
        // and otherwise the messages are printed one per line.
        const QStringList breaches = test::conventionBreaches(text);
        EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
    }
}

// A folder's header reads as the folder and its image count, one image in the singular.
TEST(QueueTaskPresentation, AFolderHeaderReadsAsItsFolderAndCount)
{
    // A count of one takes the singular noun.
    EXPECT_EQ(QueueTaskPresentation::sectionName(AppLanguage::en, "/photos/a", 1), "/photos/a, 1 image");
    // 1,200 is grouped and takes the plural noun.
    EXPECT_EQ(QueueTaskPresentation::sectionName(AppLanguage::en, "/photos/a", 1200), "/photos/a, 1,200 images");
    // Japanese joins the folder and count with its own punctuation and counter, with no space.
    EXPECT_EQ(QueueTaskPresentation::sectionName(AppLanguage::ja, "/photos/a", 2), QStringLiteral("/photos/a、2枚"));
}
