/*
 * Table-driven checks of PromptComposerRules, whose functions turn run state, counts, workflow and
 * language into text keys, shown strings and flags. They take plain values and a Localizer, not an
 * engine or a model. Each table row is traced by name so that a failure points to its case, and
 * language-dependent text is checked by switching the test localizer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "views/workspace/PromptComposerRules.h"
#include "views/common/ViewsTestSupport.h"
#include "support/texts/TextConventions.h"

using namespace lumerant;
using Rules = PromptComposerRules;

namespace {

class PromptComposerRulesTest : public ::testing::Test
{
protected:
    test::TestLocalizer m_texts;
    // Tests switch the language through m_texts->setSelected, and l() then gives the shown text in
    // that language.
    const Localizer &l() { return *m_texts; }
};

TEST_F(PromptComposerRulesTest, PrimaryActionsFollowTheRunState)
{
    struct Row
    {
        const char *name;
        bool running;
        bool paused;
        int failed;
        QString titleKey;
        RunControls controls;
    };
    // In these rows the fourth control is on exactly when failed is above 0, running or not. When
    // idle, every other control is off even if the paused flag is still set.
    const std::vector<Row> rows = {
        {"idle", false, false, 0, "promptGenerateAgain", {false, false, false, false}},
        {"idle with failures", false, false, 2, "promptGenerateAgain", {false, false, false, true}},
        // The engine may keep isPaused after a run; the controls still follow the run.
        {"idle, paused flag left", false, true, 0, "promptGenerateAgain", {false, false, false, false}},
        {"running", true, false, 0, "queueAdd", {true, false, true, false}},
        {"running with failures", true, false, 1, "queueAdd", {true, false, true, true}},
        {"running and paused", true, true, 1, "queueAdd", {false, true, true, true}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // While running the key is always queueAdd; when idle the key passed in comes back
        // unchanged.
        EXPECT_EQ(Rules::generateTitleKey(row.running, QStringLiteral("promptGenerateAgain")), row.titleKey);
        EXPECT_EQ(Rules::runControls(row.running, row.paused, row.failed), row.controls);
    }
}

TEST_F(PromptComposerRulesTest, TheSecondLineEstimatesWhenIdleAndTellsTheAdmissionDuringARun)
{
    struct Row
    {
        bool running;
        qint64 outputs;
        qint64 credits;
        int runningJobs;
        int limit;
        QString expected;
    };
    // When idle, the line shows outputs and credits, with the singular for 1. During a run the
    // limit is clamped to 1..3, so 0 and -4 become 1 and 7 becomes 3. Jobs now is min(outputs,
    // limit minus running, never below 0). For example, limit 3 with 1 running lets 2 of 4 start
    // and 2 wait. With limit 1 and 5 running, none start.
    const std::vector<Row> rows = {
        {false, 0, 0, 0, 3, "0 images · est. 0 credits"},
        {false, 1, 1, 0, 3, "1 image · est. 1 credit"},
        {false, 4, 8, 2, 3, "4 images · est. 8 credits"},
        {true, 4, 8, 1, 3, "Limit 3 · running 1 · this request 2 now, 2 waiting (4 images)"},
        {true, 1, 2, 0, 0, "Limit 1 · running 0 · this request 1 now, 0 waiting (1 image)"},
        {true, 2, 2, 0, 7, "Limit 3 · running 0 · this request 2 now, 0 waiting (2 images)"},
        {true, 2, 2, 5, -4, "Limit 1 · running 5 · this request 0 now, 2 waiting (2 images)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected.toStdString());
        EXPECT_EQ(Rules::promptButtonSummary(l(), row.running, row.outputs, row.credits, row.runningJobs, row.limit),
                  row.expected);
    }
}

TEST_F(PromptComposerRulesTest, TheAccessibleNameIsWhatTheButtonShows)
{
    // The running title is queueAdd, which shows as "Add to queue".
    const QString title = l().t(Rules::generateTitleKey(true, QStringLiteral("promptGenerateFirst")));
    const QString summary = Rules::promptButtonSummary(l(), true, 2, 4, 0, 2);
    EXPECT_EQ(Rules::generateAccessibleName(AppLanguage::en, title, summary),
              "Add to queue, Limit 2 · running 0 · this request 2 now, 0 waiting (2 images)");
}

// The name joins the button's two lines as each language joins phrases, and keeps the table's
// conventions with every title, idle and during a run.
TEST_F(PromptComposerRulesTest, TheAccessibleNameKeepsTheTextConventions)
{
    // Each key is paired with the run state it appears in; only queueAdd is shown during a run.
    const std::pair<const char *, bool> titles[] = {
        {"promptGenerateFirst", false}, {"promptGenerateChanged", false}, {"promptGenerateAgain", false}, {"queueAdd", true}};
    for (const auto &[key, running] : titles) {
        const test::ShownText name = test::shownInEveryLanguage(QString::fromLatin1(key), [&](AppLanguage language) {
            m_texts->setSelected(rawValue(language));
            return Rules::generateAccessibleName(language, l().t(QString::fromLatin1(key)),
                                                 Rules::promptButtonSummary(l(), running, 3, 6, 1, 2));
        });
        const QStringList breaches = test::conventionBreaches(name);
        // Each breach is one line, and all of them are joined into the failure message.
        EXPECT_TRUE(breaches.isEmpty()) << qPrintable(breaches.join(QLatin1Char('\n')));
    }
    m_texts->setSelected(QStringLiteral("ja"));
    // The idle Japanese name joins the title and the estimate with an ideographic comma.
    EXPECT_EQ(Rules::generateAccessibleName(AppLanguage::ja, l().t(QStringLiteral("promptGenerateFirst")),
                                            Rules::estimateSummary(l(), 3, 6)),
              QStringLiteral("作成、3枚・6クレジット（予定）"));
}

TEST_F(PromptComposerRulesTest, ProgressCountsFailuresAsFinishedAndTruncates)
{
    struct Row
    {
        const char *name;
        int total, done, running, failed, waiting;
        bool isRunning;
        int percentage;
        bool statusShown;
        bool working;
    };
    // Percentage truncates (done + failed) × 100 / total, so 2 of 3 gives 66 and 1 of 7 gives 14.
    // In these rows the status shows while running or while jobs wait, and working matches
    // isRunning.
    const std::vector<Row> rows = {
        {"no jobs", 0, 0, 0, 0, 0, false, 0, false, false},
        {"one done, one failed of three", 3, 1, 1, 1, 0, true, 66, true, true},
        {"all ended", 4, 3, 0, 1, 0, false, 100, false, false},
        {"stopped: waiting again", 3, 1, 0, 0, 2, false, 33, true, false},
        {"paused run", 5, 0, 0, 0, 5, true, 0, true, true},
        {"one of seven", 7, 1, 0, 0, 0, false, 14, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CompactProgress progress =
            Rules::compactProgress(row.total, row.done, row.running, row.failed, row.waiting, row.isRunning);
        EXPECT_EQ(progress.percentage, row.percentage);
        EXPECT_EQ(progress.statusShown, row.statusShown);
        EXPECT_EQ(progress.working, row.working);
        EXPECT_DOUBLE_EQ(progress.fraction, row.total ? double(row.done + row.failed) / row.total : 0.0);
    }
    EXPECT_EQ(Rules::progressCountsText(l(), 2, 5), "Generating 2 · Waiting 5");
    // Japanese sets each count against its label and lists with its own middle dot.
    test::TestLocalizer japanese(QStringLiteral("ja"));
    // Japanese sets each count against its label with no space. Chinese keeps spaces around a
    // spaced middle dot.
    EXPECT_EQ(Rules::progressCountsText(*japanese, 2, 5), QStringLiteral("生成中2・待機中5"));
    test::TestLocalizer chinese(QStringLiteral("zhHans"));
    EXPECT_EQ(Rules::progressCountsText(*chinese, 2, 5), QStringLiteral("生成中 2 · 等待中 5"));
    // Large counts get a thousands separator, so 1500 shows as 1,500.
    EXPECT_EQ(Rules::progressCountsText(*japanese, 2, 1500), QStringLiteral("生成中2・待機中1,500"));
}

TEST_F(PromptComposerRulesTest, ConcurrencyTextParsesOnlyPlainIntegers)
{
    struct Row
    {
        QString text;
        std::optional<qint64> value;
    };
    // Accepted input is an optional sign followed by ASCII digits, and leading zeros are allowed.
    // Whitespace, a bare sign, decimals, a non-ASCII code point and values beyond qint64 all give
    // nullopt.
    const std::vector<Row> rows = {
        {"2", 2},          {"+3", 3},         {"-1", -1},        {"007", 7},          {"", std::nullopt},
        {"x", std::nullopt}, {" 2", std::nullopt}, {"2 ", std::nullopt}, {"+", std::nullopt}, {"2.0", std::nullopt},
        {QStringLiteral("\u0662"), std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(Rules::parseConcurrency(row.text), row.value);
    }
    EXPECT_EQ(Rules::concurrencyText(2), "2");
}

TEST_F(PromptComposerRulesTest, EditorKeysFollowWorkflowFreeModeAndImages)
{
    struct Row
    {
        LumerantWorkflow workflow;
        bool freeMode;
        bool images;
        QString title;
        QString hint;
    };
    using W = LumerantWorkflow;
    // The title depends only on workflow and free mode, and prompt-only ignores free mode. The
    // product hint needs a product workflow in free mode with images; without images it falls back
    // to the shared free hint.
    const std::vector<Row> rows = {
        {W::promptOnly, false, false, "promptIdeaTitle", "promptAutoHint"},
        {W::promptOnly, true, true, "promptIdeaTitle", "promptAutoHint"},
        {W::faceSwap, false, true, "promptOptional", "promptAutoHint"},
        {W::faceSwap, true, true, "freeWorkflowPromptTitle", "freeWorkflowPromptHint"},
        {W::productModel, false, true, "promptOptional", "promptAutoHint"},
        {W::productModel, true, false, "freeWorkflowPromptTitle", "freeWorkflowPromptHint"},
        {W::productModel, true, true, "freeWorkflowPromptTitle", "freeProductPromptHint"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(rawValue(row.workflow).toStdString() + (row.freeMode ? " free" : "") + (row.images ? " images" : ""));
        EXPECT_EQ(Rules::promptEditorTitleKey(row.workflow, row.freeMode), row.title);
        EXPECT_EQ(Rules::promptEditorHintKey(row.workflow, row.freeMode, row.images), row.hint);
    }
}

TEST_F(PromptComposerRulesTest, PlannedCountSaysImageForOne)
{
    // Only exactly 1 takes the singular, so 0 is plural.
    EXPECT_EQ(Rules::plannedCountText(l(), 1), "1 image planned");
    EXPECT_EQ(Rules::plannedCountText(l(), 0), "0 images planned");
    EXPECT_EQ(Rules::plannedCountText(l(), 12), "12 images planned");
    m_texts->setSelected(rawValue(AppLanguage::ja));
    EXPECT_EQ(Rules::plannedCountText(l(), 1), QStringLiteral("1枚を生成予定"));
    EXPECT_EQ(Rules::plannedCountText(l(), 1200), QStringLiteral("1,200枚を生成予定"));
}

TEST_F(PromptComposerRulesTest, EditorDecorationsAndTheShortcut)
{
    // The placeholder needs empty text and no focus, and any text at all, even a single space,
    // emphasizes the outline.
    EXPECT_TRUE(Rules::placeholderVisible("", false));
    EXPECT_FALSE(Rules::placeholderVisible("", true));
    EXPECT_FALSE(Rules::placeholderVisible(" ", false));
    EXPECT_FALSE(Rules::outlineEmphasized(""));
    EXPECT_TRUE(Rules::outlineEmphasized(" "));

    // The shortcut needs the first flag true and the second false.
    EXPECT_TRUE(Rules::generateShortcutAllowed(true, false));
    EXPECT_FALSE(Rules::generateShortcutAllowed(false, false));
    EXPECT_FALSE(Rules::generateShortcutAllowed(true, true));
}

TEST_F(PromptComposerRulesTest, ModePanelNamesTheMode)
{
    EXPECT_EQ(Rules::modeSymbol(GenerationMode::anime), "paintbrush.pointed.fill");
    EXPECT_EQ(Rules::modeHelpKey(GenerationMode::anime), "animeModeHelp");
    // Anime has its own symbol and help, and every other listed mode shares the wand symbol and
    // the free help.
    for (GenerationMode mode : {GenerationMode::free, GenerationMode::studio, GenerationMode::model}) {
        EXPECT_EQ(Rules::modeSymbol(mode), "wand.and.stars");
        EXPECT_EQ(Rules::modeHelpKey(mode), "freeModeHelp");
    }
}

} // namespace
