/*
 * Checks PromptBuilder's localized text table and the prompts it assembles from it. Every text key
 * must have non-empty text in four languages, carrying the same %N placeholders as the English
 * text. `build` output is split on newlines into blocks, and the tests check those blocks for
 * presence and order under different option sets. `workflowInstructions` is checked per workflow,
 * including how the output index and variation profile pick the mandatory variant.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "engine/PromptBuilder.h"

namespace lumerant {
namespace {

// The four languages every key must cover; AppLanguage::system is not listed because a build in
// that language produces the same prompt as English, as the anime test asserts.
const QList<AppLanguage> textLanguages{AppLanguage::zhHans, AppLanguage::ko, AppLanguage::en, AppLanguage::ja};

// Returns the set of %-digit markers in a text. For example, "%2 of %1, %1" gives {"%1", "%2"}.
// Because the result is a set, a translation may reorder or repeat arguments and still match
// English.
QSet<QString> placeholders(const QString &text)
{
    // Static, so the expression is compiled once across all calls.
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    QSet<QString> found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

// The English block that the full-prompt tests below expect as the last line of each prompt they
// build.
QString compositionLock()
{
    return QStringLiteral(
        "OUTPUT COMPOSITION LOCK: Produce exactly ONE coherent finished image. Never create a collage, contact sheet, split "
        "screen, diptych, triptych, before-and-after layout, grid, multiple panels, multiple frames, or several images "
        "combined into one canvas. Show only one continuous scene and one final composition.");
}

TEST(PromptTexts, EveryTextExistsInAllFourLanguagesWithTheSamePlaceholders)
{
    // value(language) yields an empty string for a missing translation, so the non-empty check
    // below also catches absent languages.
    const auto &texts = PromptBuilder::texts();
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        // Names the text key in any failure message inside this loop.
        SCOPED_TRACE(it.key().toStdString());
        const QSet<QString> english = placeholders(it.value().value(AppLanguage::en));
        for (const AppLanguage language : textLanguages) {
            const QString text = it.value().value(language);
            EXPECT_FALSE(text.trimmed().isEmpty()) << rawValue(language).toStdString();
            EXPECT_EQ(placeholders(text), english) << rawValue(language).toStdString();
        }
    }
    // Every case the builder can name has its text.
    for (const GenerationMode mode : allCases<GenerationMode>())
        EXPECT_TRUE(texts.contains(QStringLiteral("mode.") + rawValue(mode)));
    // Each enum case the builder can look up under "mode." or "shot." must have a text entry.
    for (const SuiteShot shot : allCases<SuiteShot>())
        EXPECT_TRUE(texts.contains(QStringLiteral("shot.") + rawValue(shot)));
    // Variant rows are 0-based, from 0 to variantCount - 1.
    for (int row = 0; row < PromptBuilder::variantCount; ++row) {
        EXPECT_TRUE(texts.contains(QStringLiteral("variant.pose.%1").arg(row)));
        EXPECT_TRUE(texts.contains(QStringLiteral("variant.expression.%1").arg(row)));
    }
    // Nothing may exist past the last row, so variantCount and the table cannot drift apart.
    EXPECT_FALSE(texts.contains(QStringLiteral("variant.pose.%1").arg(PromptBuilder::variantCount)));
    // The variant instruction takes three arguments; Japanese is checked to confirm a translation
    // kept all three.
    EXPECT_EQ(placeholders(PromptBuilder::text(QStringLiteral("workflow.variant"), AppLanguage::ja)),
              (QSet<QString>{QStringLiteral("%1"), QStringLiteral("%2"), QStringLiteral("%3")}));
}

TEST(PromptBuilder, APromptOnlyAnimePromptIsTheOpeningAndTheCompositionLock)
{
    PromptBuilder::Options options;
    options.mode = GenerationMode::anime;
    options.strict = true;
    options.promptOnly = true;
    // A request of only whitespace yields no request block, leaving exactly the opening and the
    // composition lock.
    const QString prompt = PromptBuilder::build(QStringLiteral(" \n "), options);
    const QStringList blocks = prompt.split(u'\n');
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_TRUE(blocks.first().startsWith(QStringLiteral("Create one polished anime-style illustration")));
    EXPECT_EQ(blocks.last(), compositionLock());

    options.language = AppLanguage::system;
    // The lambda switches options to English and builds again, so the system-language prompt must
    // equal the English one.
    EXPECT_EQ(PromptBuilder::build(QStringLiteral("x"), options), [&] {
        options.language = AppLanguage::en;
        return PromptBuilder::build(QStringLiteral("x"), options);
    }());
}

TEST(PromptBuilder, BlocksFollowTheirConditionsInOrder)
{
    PromptBuilder::Options options;
    options.mode = GenerationMode::lingerie;
    options.strict = true;
    options.maintainReference = true;
    options.clothing = true;
    options.workflow = LumerantWorkflow::productModel;
    // The user request is trimmed, so "  red lace set  " appears as "red lace set".
    const QStringList blocks = PromptBuilder::build(QStringLiteral("  red lace set  "), options).split(u'\n');
    const QStringList expected{
        QStringLiteral("Create a professional e-commerce product image by editing the supplied source image."),
        QStringLiteral("Mode: safe lingerie commerce."),
        QStringLiteral("Optional user request: red lace set"),
        PromptBuilder::text(QStringLiteral("lock.lingerie"), AppLanguage::en),
        PromptBuilder::text(QStringLiteral("lock.product"), AppLanguage::en),
        QStringLiteral("IMAGE ROLE LOCK: Image 1 (primary_product_source) is the product source. Images 2 and later (auxiliary_reference) are references only."),
        QStringLiteral("DO NOT use or imitate the reference face or personal identity."),
        PromptBuilder::text(QStringLiteral("reference.clothingOn"), AppLanguage::en),
        QStringLiteral("Do not copy the reference pose; create a natural new pose from the user's request and the current output variation direction."),
        QStringLiteral("Do not copy the reference background or composition."),
        compositionLock(),
    };
    // Comparing whole lists pins both the count and the order of the eleven blocks.
    EXPECT_EQ(blocks, expected);

    // A face swap keeps its role block and all four refusals when every attribute is off.
    options = {};
    options.maintainReference = true;
    options.workflow = LumerantWorkflow::faceSwap;
    // An empty request adds no block. The seven blocks are the opening, the role lock, four
    // refusals and the composition lock.
    const QStringList faceSwap = PromptBuilder::build(QString(), options).split(u'\n');
    ASSERT_EQ(faceSwap.size(), 7);
    EXPECT_TRUE(faceSwap[1].startsWith(QStringLiteral("IMAGE ROLE LOCK: Image 1 is the target composition.")));
    EXPECT_EQ(faceSwap[4], QStringLiteral("Do not copy the reference pose; preserve the target-source pose unless requested otherwise."));

    // Prompt-only with references: the reference role, never the product lock.
    options = {};
    options.promptOnly = true;
    options.strict = true;
    options.maintainReference = true;
    options.face = true;
    options.mode = GenerationMode::studio;
    // In prompt-only mode, the mode and request blocks use their own wording ("Requested visual
    // mode", "USER IMAGE DESCRIPTION"), followed by the reference-only role and the face block.
    const QStringList promptOnly = PromptBuilder::build(QStringLiteral("beach"), options).split(u'\n');
    EXPECT_EQ(promptOnly[1], QStringLiteral("Requested visual mode: product studio."));
    EXPECT_EQ(promptOnly[2], QStringLiteral("USER IMAGE DESCRIPTION: beach"));
    EXPECT_TRUE(promptOnly[3].startsWith(QStringLiteral("REFERENCE-ONLY CREATION")));
    EXPECT_TRUE(promptOnly[4].startsWith(QStringLiteral("FACE ONLY: Learn only the reference person's")));
}

// One row of the variant table: the output index, an optional profile, and the expected 1-based
// variant number.
struct VariantCase
{
    qint64 outputIndex;
    std::optional<ProductModelVariationProfile> profile;
    int variantNumber;
};

TEST(PromptBuilder, VariantsFollowTheOutputIndexAndProfile)
{
    // Without a profile, indices 0, 1 and 11 all give variant 1. A negative index and the largest
    // qint64 must still give a valid variant, so no index may fall outside the table.
    const QList<VariantCase> cases{
        {0, std::nullopt, 1},
        {1, std::nullopt, 1},
        {11, std::nullopt, 1},
        {3, ProductModelVariationProfile::automatic, 3},
        {1, ProductModelVariationProfile::catalog, 5},
        {-40, ProductModelVariationProfile::dynamic, 2},
        {std::numeric_limits<qint64>::max(), std::nullopt, 7},
    };
    for (const VariantCase &row : cases) {
        SCOPED_TRACE(row.outputIndex);
        PromptBuilder::WorkflowOptions options;
        options.workflow = LumerantWorkflow::productModel;
        options.outputIndex = row.outputIndex;
        options.variationProfile = row.profile;
        const QString text = PromptBuilder::workflowInstructions(options);
        EXPECT_TRUE(text.contains(QStringLiteral("MANDATORY VARIANT #%1: ").arg(row.variantNumber)));
        // Variant numbers are 1-based while the text rows are 0-based, hence the minus one.
        const QString pose = PromptBuilder::text(QStringLiteral("variant.pose.%1").arg(row.variantNumber - 1), AppLanguage::en);
        EXPECT_TRUE(text.contains(QStringLiteral("MUST use \u2018") + pose + QStringLiteral("\u2019 and show \u2018")));
    }
}

TEST(PromptBuilder, WorkflowInstructionsPerWorkflow)
{
    PromptBuilder::WorkflowOptions options;
    options.workflow = LumerantWorkflow::productModel;
    options.suiteShot = SuiteShot::detail;
    options.automaticAnchor = true;
    options.outputIndex = 2;
    const QStringList blocks = PromptBuilder::workflowInstructions(options).split(u'\n');
    // Six parts: an empty first one, then the suite shot, variant, replacement, workflow and
    // anchor blocks.
    ASSERT_EQ(blocks.size(), 6);
    // The leading newline lets the instructions be appended directly after a prompt.
    EXPECT_TRUE(blocks[0].isEmpty()) << "the instructions begin with a newline";
    EXPECT_TRUE(blocks[1].startsWith(QStringLiteral("COMMERCE SUITE DETAIL SHOT:")));
    EXPECT_TRUE(blocks[2].startsWith(QStringLiteral("MANDATORY VARIANT #2:")));
    EXPECT_TRUE(blocks[3].startsWith(QStringLiteral("MODEL AND SCENE REPLACEMENT:")));
    EXPECT_TRUE(blocks[4].startsWith(QStringLiteral("PRODUCT MODEL WORKFLOW: Image 1 is the sole garment and product source, and there is no person")));
    EXPECT_TRUE(blocks[5].startsWith(QStringLiteral("BATCH ANCHOR:")));

    options.promptOnly = true;
    // Prompt-only is checked both as a flag and as a workflow, and either one yields no
    // instructions.
    EXPECT_TRUE(PromptBuilder::workflowInstructions(options).isEmpty());
    options.promptOnly = false;
    options.workflow = LumerantWorkflow::promptOnly;
    EXPECT_TRUE(PromptBuilder::workflowInstructions(options).isEmpty());

    options.workflow = LumerantWorkflow::faceSwap;
    options.hasReferences = false;
    // automaticAnchor is still set from above, so face swap without references gives the keyword
    // block plus the face anchor.
    const QStringList faceSwap = PromptBuilder::workflowInstructions(options).split(u'\n');
    ASSERT_EQ(faceSwap.size(), 3);
    EXPECT_TRUE(faceSwap[1].startsWith(QStringLiteral("KEYWORD FACE SWAP:")));
    EXPECT_TRUE(faceSwap[2].startsWith(QStringLiteral("BATCH FACE ANCHOR:")));

    options.language = AppLanguage::ja;
    // Setting the language switches the anchor text to its Japanese entry.
    EXPECT_TRUE(PromptBuilder::workflowInstructions(options).contains(PromptBuilder::text(QStringLiteral("workflow.faceAnchor"), AppLanguage::ja)));
}

} // namespace
} // namespace lumerant
