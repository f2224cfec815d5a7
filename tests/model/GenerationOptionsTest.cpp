/*
 * These tests check the enumerations behind generation options. Each raw value must match its
 * declaration order, parse only in its exact spelling, and round-trip through JSON, while other
 * strings and non-string values fail to decode with distinct error codes. They also check the
 * derived lookups: selectable modes, the model value sent to the server, aspect ratio targets with
 * their request sizes, title keys, and the table that maps output items to product-model variants.
 */
#include <gtest/gtest.h>

#include <climits>

#include <QMetaEnum>

#include "base/Json.h"
#include "model/AppLanguage.h"
#include "model/CommerceWorkflow.h"
#include "model/GenerationOptions.h"

using namespace lumerant;

namespace {

// The cases in declaration order with their raw values, as the tables of the options list them:
// a typo or a reordering in the enumeration shows here.
template <typename E>
void expectRawValues(const QStringList &expected)
{
    // allCases gives the cases in declaration order, so comparing the raw list catches both a
    // misspelt raw value and a moved case.
    const QList<E> &cases = allCases<E>();
    QStringList raw;
    for (const E value : cases)
        raw.append(rawValue(value));
    EXPECT_EQ(raw, expected) << QMetaEnum::fromType<E>().name();
    // The loop is bounded by both sizes, so a length mismatch, already reported above, cannot
    // index past either list.
    for (qsizetype i = 0; i < expected.size() && i < cases.size(); ++i)
        EXPECT_EQ(fromRawValue<E>(expected[i]), cases[i]) << expected[i].toStdString();
}

} // namespace

// The strings are the raw values stored and sent, so several differ from the C++ case names
// (gpt-image-2, known_character).
TEST(GenerationOptions, RawValuesRoundTripInDeclarationOrder)
{
    expectRawValues<LumerantWorkflow>({"promptOnly", "faceSwap", "productModel"});
    expectRawValues<GenerationMode>({"anime", "background", "model", "modelAndBackground", "studio", "lingerie", "free"});
    expectRawValues<ImageProvider>({"openai", "grok", "animeapi"});
    expectRawValues<ImageModelChoice>({"automatic", "gpt-image-2", "grok-imagine-image-2.0", "grok-imagine-image",
                                       "anime", "ultra", "ultra-max"});
    expectRawValues<AspectRatioOption>({"original", "square", "threeFour", "fourFive", "sixteenNine", "sixteenTen",
                                        "twentyOneNine", "nineSixteen", "nineNineteenFive", "nineTwenty"});
    expectRawValues<ImageOutputQuality>({"low", "medium", "high"});
    expectRawValues<ImageOutputFormat>({"jpeg", "png"});
    expectRawValues<ProductModelVariationProfile>({"automatic", "catalog", "lifestyle", "dynamic"});
    expectRawValues<JobStatus>({"waiting", "generating", "completed", "failed", "stopped"});
    expectRawValues<PromptSubjectKind>({"known_character", "original_anime"});
    expectRawValues<PromptSubjectSelectionKind>({"explicit", "random", "verified"});
    expectRawValues<CommercePlatform>({"general", "coupang", "naver", "amazon", "rakuten", "shopify", "instagram"});
    expectRawValues<SuiteShot>({"hero", "front", "side", "detail", "lifestyle", "social"});
}

// Only raw values parse: C++ case names such as ultraMax or openAI, other capitalisation, spaces
// and the empty string all give nullopt.
TEST(GenerationOptions, ParsingIsExact)
{
    EXPECT_EQ(fromRawValue<ImageModelChoice>(u"automatic"), ImageModelChoice::automatic);
    EXPECT_EQ(fromRawValue<ImageModelChoice>(u"ultra-max"), ImageModelChoice::ultraMax);
    EXPECT_EQ(fromRawValue<ImageModelChoice>(u"ultraMax"), std::nullopt);
    EXPECT_EQ(fromRawValue<ImageModelChoice>(u"openAIImage2"), std::nullopt);
    EXPECT_EQ(fromRawValue<ImageProvider>(u"openai"), ImageProvider::openAI);
    EXPECT_EQ(fromRawValue<ImageProvider>(u"openAI"), std::nullopt);
    EXPECT_EQ(fromRawValue<AspectRatioOption>(u"square"), AspectRatioOption::square);
    EXPECT_EQ(fromRawValue<AspectRatioOption>(u"Square"), std::nullopt);
    EXPECT_EQ(fromRawValue<AspectRatioOption>(u" square"), std::nullopt);
    EXPECT_EQ(fromRawValue<AspectRatioOption>(u""), std::nullopt);
    EXPECT_EQ(fromRawValue<PromptSubjectKind>(u"knownCharacter"), std::nullopt);
    // The case is named explicit_ because explicit is a C++ keyword, but its raw value stays
    // explicit.
    EXPECT_EQ(fromRawValue<PromptSubjectSelectionKind>(u"explicit"), PromptSubjectSelectionKind::explicit_);
    EXPECT_EQ(fromRawValue<PromptSubjectSelectionKind>(u"explicit_"), std::nullopt);
}

namespace {

// Every case encodes as its raw value and decodes back; anything else fails the decode.
template <typename E>
void expectJsonForm()
{
    // Each case must encode as a JSON string of its raw value and decode back to the same case.
    for (const E value : allCases<E>()) {
        const QJsonValue encoded = encodeJsonValue(value);
        EXPECT_EQ(encoded, QJsonValue(rawValue(value)));
        const auto decoded = decodeJsonValue<E>(encoded);
        ASSERT_TRUE(decoded.ok()) << qPrintable(rawValue(value));
        EXPECT_EQ(decoded.value(), value);
    }
}

} // namespace

TEST(GenerationOptions, JsonFormIsTheRawValueWithNoFallback)
{
    expectJsonForm<LumerantWorkflow>();
    expectJsonForm<GenerationMode>();
    expectJsonForm<ImageProvider>();
    expectJsonForm<ImageModelChoice>();
    expectJsonForm<AspectRatioOption>();
    expectJsonForm<ImageOutputQuality>();
    expectJsonForm<ImageOutputFormat>();
    expectJsonForm<ProductModelVariationProfile>();
    expectJsonForm<JobStatus>();
    expectJsonForm<PromptSubjectKind>();
    expectJsonForm<PromptSubjectSelectionKind>();
    expectJsonForm<CommercePlatform>();
    expectJsonForm<SuiteShot>();
    expectJsonForm<AppLanguage>();

    // An unknown or empty string fails as dataCorrupted, while a number or null fails as
    // typeMismatch, so a caller can tell a wrong value from a wrong type.
    struct Row { QJsonValue json; JsonError::Code code; };
    const Row rows[] = {
        {QJsonValue(QStringLiteral("Square")), JsonError::Code::dataCorrupted},
        {QJsonValue(QStringLiteral("")), JsonError::Code::dataCorrupted},
        {QJsonValue(1), JsonError::Code::typeMismatch},
        {QJsonValue(QJsonValue::Null), JsonError::Code::typeMismatch},
    };
    for (const Row &row : rows) {
        const auto decoded = decodeJsonValue<AspectRatioOption>(row.json);
        ASSERT_FALSE(decoded.ok()) << qPrintable(row.json.toString());
        EXPECT_EQ(decoded.error().code, row.code) << qPrintable(decoded.error().description());
    }
}

// anime and free are left out while the other five modes keep their declaration order.
TEST(GenerationOptions, SelectableModesLeaveOutAnimeAndFree)
{
    EXPECT_EQ(GenerationModes::selectableCases(),
              QList<GenerationMode>({GenerationMode::background, GenerationMode::model,
                                     GenerationMode::modelAndBackground, GenerationMode::studio,
                                     GenerationMode::lingerie}));
}

// automatic has no server value; every other choice sends its raw value.
TEST(GenerationOptions, ServerValueIsTheRawValueExceptForAutomatic)
{
    EXPECT_EQ(ImageModelChoices::serverValue(ImageModelChoice::automatic), std::nullopt);
    for (const ImageModelChoice choice : allCases<ImageModelChoice>()) {
        if (choice != ImageModelChoice::automatic) {
            EXPECT_EQ(ImageModelChoices::serverValue(choice), rawValue(choice));
        }
    }
}

// The target is width over height, and original has none. The request size follows the shape:
// 1024x1024 for square or none, 1024x1536 for any target below 1 and 1536x1024 for any target
// above 1.
TEST(GenerationOptions, AspectRatioShapesAndRequestSizes)
{
    struct Row { AspectRatioOption ratio; std::optional<double> target; const char *size; };
    const Row rows[] = {
        {AspectRatioOption::original, std::nullopt, "1024x1024"},
        {AspectRatioOption::square, 1.0, "1024x1024"},
        {AspectRatioOption::threeFour, 0.75, "1024x1536"},
        {AspectRatioOption::fourFive, 0.8, "1024x1536"},
        {AspectRatioOption::sixteenNine, 16.0 / 9.0, "1536x1024"},
        {AspectRatioOption::sixteenTen, 1.6, "1536x1024"},
        {AspectRatioOption::twentyOneNine, 7.0 / 3.0, "1536x1024"},
        {AspectRatioOption::nineSixteen, 0.5625, "1024x1536"},
        {AspectRatioOption::nineNineteenFive, 9.0 / 19.5, "1024x1536"},
        {AspectRatioOption::nineTwenty, 0.45, "1024x1536"},
    };
    // The table must cover every aspect ratio case, so adding a case without a row fails here.
    ASSERT_EQ(std::size(rows), static_cast<std::size_t>(allCases<AspectRatioOption>().size()));
    for (const Row &row : rows) {
        const std::string name = rawValue(row.ratio).toStdString();
        EXPECT_EQ(AspectRatios::targetRatio(row.ratio), row.target) << name;
        EXPECT_EQ(AspectRatios::generationApiSize(row.ratio), QLatin1String(row.size)) << name;
    }
}

TEST(VariationProfiles, TitleKeyNamesTheProfile)
{
    EXPECT_EQ(VariationProfiles::titleKey(ProductModelVariationProfile::automatic), "variationProfile_automatic");
    EXPECT_EQ(VariationProfiles::titleKey(ProductModelVariationProfile::dynamic), "variationProfile_dynamic");
}

// Each row gives the variant index for items 0 to 9. A count of 1 or less always gives 0, and
// automatic takes the item modulo the count (item 4 with count 3 gives 1).
TEST(VariationProfiles, VariantIndexFollowsTheProfileTable)
{
    using P = ProductModelVariationProfile;
    struct Row { P profile; int count; std::array<int, 10> expected; };
    const Row rows[] = {
        {P::catalog, 4, {0, 0, 1, 2, 2, 3, 1, 1, 0, 3}},
        {P::automatic, 3, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0}},
        {P::automatic, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {P::catalog, 10, {4, 0, 5, 2, 6, 3, 9, 1, 8, 7}},
        {P::lifestyle, 10, {0, 2, 3, 6, 7, 9, 5, 8, 1, 4}},
        {P::dynamic, 10, {1, 8, 5, 3, 4, 6, 0, 7, 2, 9}},
        // More variants than table positions: the table value itself, never beyond 9.
        {P::dynamic, 25, {1, 8, 5, 3, 4, 6, 0, 7, 2, 9}},
        {P::lifestyle, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {P::catalog, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {P::dynamic, -2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row &row : rows) {
        for (int item = 0; item < 10; ++item) {
            const std::string label = rawValue(row.profile).toStdString() + " count " + std::to_string(row.count)
                                      + " item " + std::to_string(item);
            // The label names profile, count and item, because a failure could come from any cell
            // of the table.
            EXPECT_EQ(VariationProfiles::variantIndex(row.profile, item, row.count), row.expected[item]) << label;
            // The sequence repeats every ten outputs.
            EXPECT_EQ(VariationProfiles::variantIndex(row.profile, item + 10, row.count), row.expected[item]) << label;
        }
    }
}

// Out-of-range arguments must not overflow or produce a negative index.
TEST(VariationProfiles, NegativeAndExtremeItems)
{
    using P = ProductModelVariationProfile;
    for (const P profile : allCases<P>()) {
        // A negative item, INT_MIN included, gives the same index as item 0.
        EXPECT_EQ(VariationProfiles::variantIndex(profile, -3, 4), VariationProfiles::variantIndex(profile, 0, 4));
        EXPECT_EQ(VariationProfiles::variantIndex(profile, INT_MIN, 4), VariationProfiles::variantIndex(profile, 0, 4));
        // INT_MAX is 2,147,483,647, which leaves 7 when divided by 10, so it matches item 7 as the
        // ten-item repeat implies.
        EXPECT_EQ(VariationProfiles::variantIndex(profile, INT_MAX, 10), VariationProfiles::variantIndex(profile, 7, 10));
        // A negative count, even INT_MIN, gives 0 as the counts of 0 and -2 do.
        EXPECT_EQ(VariationProfiles::variantIndex(profile, 5, INT_MIN), 0);
    }
}
