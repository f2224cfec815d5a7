/*
 * Table-driven tests pin down PromptSuggestions in three areas: which past prompts are offered as
 * recent ones for a workflow, how a prompt becomes a one-line menu title counted in user-perceived
 * characters, and which built-in suggestions each workflow, free mode and reference state gives.
 * The record helper dates every history entry from one fixed instant, so ordering by date is
 * deterministic. The repeated helper builds exact lengths around the 29-character limit out of
 * whole grapheme clusters. Each row runs under SCOPED_TRACE so a failure names its case.
 */
#include <gtest/gtest.h>

#include <vector>

#include "views/workspace/PromptSuggestions.h"

using namespace lumerant;

namespace {

using W = LumerantWorkflow;
using M = GenerationMode;

// Builds a record dated minutesAgo minutes before a fixed instant; a negative value dates it in
// the future, as the "future" row does with -60. successes defaults to 1, so a record counts as
// successful unless 0 is passed. The workflow defaults to prompt-only and the mode stays unset.
HistoryRecord record(const QString &prompt, int minutesAgo, qint64 successes = 1,
                     std::optional<W> workflow = W::promptOnly, std::optional<M> mode = std::nullopt)
{
    // Static so every record shares one reference time; with it, record("b", 5) and record("a", 5)
    // get equal dates and exercise the tie rule.
    static const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);
    HistoryRecord r;
    r.prompt = prompt;
    r.date = now.addSecs(-60LL * minutesAgo);
    r.successes = successes;
    r.workflow = workflow;
    r.mode = mode;
    return r;
}

// Concatenates cluster times times; a count of zero or less gives an empty string.
QString repeated(const QString &cluster, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += cluster;
    return text;
}

TEST(RecentPrompts, NewestSuccessfulDistinctPromptsOfTheWorkflow)
{
    struct Row
    {
        const char *name;
        QList<HistoryRecord> history;
        W workflow;
        QStringList expected;
    };
    // Rows show these rules: equal dates keep input order (b before a), and trimming merges "  cat
    // " with "cat" at the newer place. Comparison is case-sensitive. Records with zero successes
    // or with no letter or digit are dropped, so the CJK character and "7" stay while the emoji
    // goes. A record without a workflow is placed by its mode, and an explicit workflow wins over
    // the mode. At most five come back.
    const std::vector<Row> rows = {
        {"empty history", {}, W::promptOnly, {}},
        {"sorted by date, equal dates keep library order",
         {record("b", 5), record("c", 1), record("a", 5), record("future", -60)},
         W::promptOnly,
         {"future", "c", "b", "a"}},
        {"a duplicate after trimming keeps the newer place",
         {record("  cat  ", 1), record("dog", 2), record("cat", 3)},
         W::promptOnly,
         {"cat", "dog"}},
        {"case matters", {record("Cat", 1), record("cat", 2)}, W::promptOnly, {"Cat", "cat"}},
        {"no successes, no letters",
         {record("failed", 1, 0), record("  !?… ", 2), record(QStringLiteral("\u3000\u00a0\n"), 3),
          record(QStringLiteral("🙂"), 4), record(QStringLiteral("猫"), 5), record("7", 6)},
         W::promptOnly,
         {QStringLiteral("猫"), "7"}},
        {"placed by mode without a workflow",
         {record("studio", 1, 1, std::nullopt, M::studio), record("anime", 2, 1, std::nullopt, M::anime),
          record("face", 3, 1, std::nullopt, M::model), record("nowhere", 4, 1, std::nullopt, std::nullopt),
          record("explicit", 5, 1, W::productModel, M::anime)},
         W::productModel,
         {"studio", "explicit"}},
        {"five at most",
         {record("1", 1), record("2", 2), record("3", 3), record("4", 4), record("5", 5), record("6", 6)},
         W::promptOnly,
         {"1", "2", "3", "4", "5"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PromptSuggestions::recentPrompts(row.history, row.workflow), row.expected);
    }
}

TEST(RecentPrompts, ALargeHistoryStillGivesTheNewestFive)
{
    QList<HistoryRecord> history;
    // Prompt text cycles through seven values by i % 7, successes is i % 3 (zero on every third
    // record), odd i are face swap, and age grows with i; i = 8 gives "prompt 1" and i = 14 gives
    // "prompt 0", so all five distinct texts appear long before the 30000th record.
    for (int i = 0; i < 30000; ++i)
        history.append(record(QStringLiteral("prompt %1").arg(i % 7), i, i % 3, i % 2 ? W::faceSwap : W::promptOnly));
    // Successful prompt-only records are the even i not divisible by 3: 2, 4, 8, 10, 14, ...
    EXPECT_EQ(PromptSuggestions::recentPrompts(history, W::promptOnly),
              QStringList({"prompt 2", "prompt 4", "prompt 1", "prompt 3", "prompt 0"}));
}

TEST(MenuTitle, CutsByUserPerceivedCharacters)
{
    const QString ellipsis(QChar(0x2026));
    struct Row
    {
        const char *name;
        QString cluster;
    };
    // Each cluster is one user-perceived character made of one or more code points. With a limit
    // of 29, 28 clusters come back unchanged and 29 come back as 27 followed by an ellipsis, so
    // the cut happens by cluster and never by code unit.
    const std::vector<Row> rows = {
        {"ascii", "a"},
        {"emoji with a skin-tone modifier", QStringLiteral("👍🏽")},
        {"combining marks", QStringLiteral("e\u0301\u0323")},
        {"family joined by ZWJ", QStringLiteral("👩\u200D👩\u200D👧")},
        {"hangul syllable from jamo", QStringLiteral("\u1100\u1161\u11A8")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PromptSuggestions::menuTitle(repeated(row.cluster, 28), 29), repeated(row.cluster, 28));
        EXPECT_EQ(PromptSuggestions::menuTitle(repeated(row.cluster, 29), 29), repeated(row.cluster, 27) + ellipsis);
        // A long prompt is cut the same, whatever part of it the title looked at.
        EXPECT_EQ(PromptSuggestions::menuTitle(repeated(row.cluster, 5000), 29), repeated(row.cluster, 27) + ellipsis);
    }
    // Characters that cleaning drops do not count towards the cut, however many there are.
    const QString hidden = repeated(QStringLiteral("a") + repeated(QStringLiteral("\u200B"), 500), 28);
    EXPECT_EQ(PromptSuggestions::menuTitle(hidden, 29), repeated(QStringLiteral("a"), 28));
    EXPECT_EQ(PromptSuggestions::menuTitle(hidden + QStringLiteral("b"), 29), repeated(QStringLiteral("a"), 27) + ellipsis);
}

TEST(MenuTitle, IsOneBoundedLineOfPlainText)
{
    // CR LF, lone newline, tab and the line separator each turn into a single space.
    EXPECT_EQ(PromptSuggestions::menuTitle(QStringLiteral("a\nb\r\nc\td\u2028e"), 29), "a b c d e");
    // Bidirectional overrides, isolates and the zero-width space are removed rather than replaced,
    // so only the visible letters remain in their stored order.
    EXPECT_EQ(PromptSuggestions::menuTitle(QStringLiteral("\u202Egnp.exe\u202C \u2066x\u2069\u200B"), 29), "gnp.exe x");
    // Markup stays literal text; the limit of 61 is wide enough to keep the whole string.
    EXPECT_EQ(PromptSuggestions::menuTitle("<img src=https://x/y.png>", 61), "<img src=https://x/y.png>");

    // One letter carrying 5000 combining accents is a single cluster; the title keeps it under 40
    // code units but still starts with the letter and its first mark and ends with the text that
    // follows.
    const QString zalgo = QStringLiteral("Z") + repeated(QStringLiteral("\u0301"), 5000) + QStringLiteral("ok");
    const QString title = PromptSuggestions::menuTitle(zalgo, 29);
    EXPECT_LE(title.size(), 40);
    EXPECT_TRUE(title.startsWith(QStringLiteral("Z\u0301")));
    EXPECT_TRUE(title.endsWith(QStringLiteral("ok")));
    // A cluster cut never leaves half a surrogate pair.
    const QString marks = QStringLiteral("a") + repeated(QStringLiteral("\U0001D167"), 100);
    EXPECT_FALSE(PromptSuggestions::menuTitle(marks, 29).back().isHighSurrogate());
}

TEST(Suggestions, FollowWorkflowFreeModeAndReferences)
{
    struct Row
    {
        W workflow;
        bool freeMode;
        bool references;
        QString firstTitle;
        qsizetype count;
        M firstMode;
        bool setsMode;
    };
    // Prompt-only gives 11 suggestions in both rows shown, and its first suggestion sets the anime
    // mode. For face swap, references switch the first suggestion from keyword-catalog to natural
    // wording. Free mode replaces the first suggestion with the free one, which does not set the
    // mode.
    const std::vector<Row> rows = {
        {W::promptOnly, false, false, "suggest_anime_title", 11, M::anime, true},
        {W::promptOnly, true, true, "suggest_anime_title", 11, M::anime, true},
        {W::faceSwap, false, false, "suggest_face_keyword_catalog_title", 3, M::model, true},
        {W::faceSwap, false, true, "suggest_face_natural_title", 3, M::model, true},
        {W::faceSwap, true, true, "suggest_free_title", 3, M::free, false},
        {W::productModel, false, false, "suggest_model_market_title", 3, M::modelAndBackground, true},
        {W::productModel, true, false, "suggest_free_title", 3, M::free, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(rawValue(row.workflow).toStdString() + (row.freeMode ? " free" : "") + (row.references ? " refs" : ""));
        const auto list = PromptSuggestions::activePromptSuggestions(row.workflow, row.freeMode, row.references);
        ASSERT_EQ(list.size(), row.count);
        EXPECT_EQ(list.first().titleKey, row.firstTitle);
        EXPECT_EQ(list.first().mode, row.firstMode);
        EXPECT_EQ(PromptSuggestions::suggestionSetsMode(row.workflow, row.freeMode), row.setsMode);
    }
    // Called directly, the prompt-only list places the free suggestion at index 2 and ends with
    // suggest_cos_selfie_prompt, which fixes its order.
    const auto promptOnly = PromptSuggestions::workflowSuggestions(W::promptOnly, false);
    EXPECT_EQ(promptOnly.at(2).titleKey, "suggest_free_title");
    EXPECT_EQ(promptOnly.at(2).mode, M::free);
    EXPECT_EQ(promptOnly.last().promptKey, "suggest_cos_selfie_prompt");
}

} // namespace
