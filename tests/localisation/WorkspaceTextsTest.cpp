// Workspace, queue, history and sample-prompt texts: the key families other code derives from
// enumeration values, the composed sample prompts and the summaries built from table texts.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include "base/Preferences.h"
#include "base/RawValueEnum.h"
#include "localisation/BuiltInTexts.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "model/CommerceWorkflow.h"
#include "model/GenerationOptions.h"

using namespace lumerant;

namespace {

using test::table;
using test::text;

// The workspace source file as compiled in, fragments included.
QJsonObject sourceDocument()
{
    // Reads the resource as it is compiled in. The members starting with "@" (leads and specific
    // halves) are still present here, whereas the assembled table drops them, as the last assembly
    // test requires.
    QFile file(QStringLiteral(":/lumerant/texts/workspace.json"));
    // When the resource cannot be opened the result is an empty object. The lead test then reads
    // empty strings and fails on its own checks instead of crashing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Upper-cases only the first character and leaves the rest as written. This turns a ratio's raw
// value into the tail of a key such as "ratio" followed by that value with its first letter
// raised.
QString capitalised(QString word)
{
    word[0] = word[0].toUpper();
    return word;
}

// The keys that menus and labels compose from values, one family per enumeration.
struct Family
{
    // Names the family in failure messages, so a missing or repeated key shows which menu or list
    // it belongs to.
    const char *name;
    QStringList keys;
};

// Gives one key per value of allCases<E>, in that order, as prefix, raw value, then suffix. For
// example, "workflow_" with suffix "Description" gives "workflow_<raw value>Description".
// GenerationMode is called with an empty prefix, so its raw values are themselves keys.
template <RawValueEnum E>
QStringList keysOf(const QString &prefix, const QString &suffix = {})
{
    QStringList keys;
    for (E value : allCases<E>())
        keys.append(prefix + rawValue(value) + suffix);
    return keys;
}

// The original ratio has its own key "original"; every other ratio's key is "ratio" followed by
// its capitalised raw value.
QStringList ratioUsageKeys()
{
    QStringList keys;
    for (AspectRatioOption ratio : allCases<AspectRatioOption>()) {
        keys.append(ratio == AspectRatioOption::original ? QStringLiteral("original")
                                                         : QStringLiteral("ratio") + capitalised(rawValue(ratio)));
    }
    return keys;
}

// Custom creation exists only for the workflows that start from source images.
QStringList freeDescriptionKeys()
{
    QStringList keys;
    for (LumerantWorkflow workflow : allCases<LumerantWorkflow>()) {
        // promptOnly is the one workflow left out, so it must have no FreeDescription key for this
        // family to pass.
        if (workflow != LumerantWorkflow::promptOnly)
            keys.append(QStringLiteral("workflow_") + rawValue(workflow) + QStringLiteral("FreeDescription"));
    }
    return keys;
}

// The known samples. Tests check both ways against the table: every title and prompt key built
// from this list must exist, and every "suggest_" key in the table must come from it.
const QStringList sampleIdentifiers{
    "anime", "fantasy", "free", "cos_bunny", "cos_maid", "cos_succubus", "cos_cyber", "cos_qipao",
    "cos_fox", "cos_beach", "cos_selfie", "product", "lifestyle", "editorial", "face_keyword_catalog",
    "face_keyword_campaign", "face_keyword_lifestyle", "face_natural", "face_catalog", "face_soft",
    "model_market", "model_home", "model_campaign",
};

// Builds "suggest_<identifier>_<part>" for each identifier in list order; for example, "cos_fox"
// with "title" gives "suggest_cos_fox_title".
QStringList sampleKeys(const QString &part)
{
    QStringList keys;
    for (const QString &identifier : sampleIdentifiers)
        keys.append(QStringLiteral("suggest_%1_%2").arg(identifier, part));
    return keys;
}

// Rebuilt on every call. Each family's keys follow the current enumeration values, so a newly
// added value is checked without editing this list.
QList<Family> derivedFamilies()
{
    return {
        {"workflow titles", keysOf<LumerantWorkflow>(QStringLiteral("workflow_"))},
        {"workflow descriptions", keysOf<LumerantWorkflow>(QStringLiteral("workflow_"), QStringLiteral("Description"))},
        {"custom-creation descriptions", freeDescriptionKeys()},
        {"generation modes", keysOf<GenerationMode>(QString())},
        {"aspect-ratio uses", ratioUsageKeys()},
        {"variation profiles", keysOf<ProductModelVariationProfile>(QStringLiteral("variationProfile_"))},
        {"commerce platforms", keysOf<CommercePlatform>(QStringLiteral("platform_"))},
        {"sample titles", sampleKeys(QStringLiteral("title"))},
        {"sample prompts", sampleKeys(QStringLiteral("prompt"))},
    };
}

} // namespace

// A value added to an enumeration without texts would show its raw key in a menu.
TEST(WorkspaceTexts, EveryEnumerationValueHasItsDerivedKey)
{
    for (const Family &family : derivedFamilies()) {
        for (const QString &key : family.keys)
            EXPECT_TRUE(table().contains(key)) << family.name << ": " << qPrintable(key);
    }
}

// Entries of one menu or list must be told apart in every language.
TEST(WorkspaceTexts, TextsOfOneFamilyAreDistinctInEveryLanguage)
{
    // The seen set is reset for each family and language, so the same word may appear in two
    // different menus. Within one menu, though, it repeats only as a failure.
    for (const Family &family : derivedFamilies()) {
        for (AppLanguage language : AppLanguages::supported()) {
            QSet<QString> seen;
            for (const QString &key : family.keys) {
                const QString value = text(key, language);
                // A repeat is reported at the second key that uses the text, naming the text and
                // the language.
                EXPECT_FALSE(seen.contains(value))
                    << family.name << ": " << qPrintable(key) << " repeats \"" << qPrintable(value) << "\" in "
                    << qPrintable(rawValue(language));
                seen.insert(value);
            }
        }
    }
}

TEST(WorkspaceTexts, EverySampleKeyBelongsToAKnownSample)
{
    const QStringList expected = sampleKeys(QStringLiteral("title")) + sampleKeys(QStringLiteral("prompt"));
    for (const QString &key : table().keys()) {
        // Only keys in the sample namespace are checked, so a stray "suggest_" key with an unknown
        // identifier or part fails here.
        if (key.startsWith(QLatin1String("suggest_"))) {
            EXPECT_TRUE(expected.contains(key)) << qPrintable(key);
        }
    }
}

// The safety leads are written once per language (fragments of the source file) and every
// prompt of a set is its lead and its specific text, joined as the language joins sentences:
// with one space in English and Korean, with none in Chinese and Japanese.
TEST(WorkspaceTexts, LedSamplePromptsOpenWithTheSharedLead)
{
    // Reads the raw source rather than the table, because the leads and specific halves exist only
    // as "@" members there.
    const QJsonObject source = sourceDocument();
    const struct
    {
        const char *lead;
        QString english;
        QStringList identifiers;
    } sets[] = {
        {"@faceKeywordLead",
         QStringLiteral("Process only an authorized source image of an adult. Create a new, fictional, "
                        "non-identifiable adult model face that does not resemble any real person, public figure, "
                        "branded character, or existing fictional character."),
         {"face_keyword_catalog", "face_keyword_campaign", "face_keyword_lifestyle"}},
        {"@faceLead",
         QStringLiteral("Process only an adult whom the user has the right to edit or who has given explicit "
                        "consent. Do not use this for minors, public figures, or non-consenting real people."),
         {"face_natural", "face_catalog", "face_soft"}},
        {"@modelLead",
         QStringLiteral("Process only product sources the user has the right to use. Create a fictional, "
                        "non-identifiable original adult model age 25 or older who does not resemble any real "
                        "person, public figure, branded character, or existing fictional character. Do not add "
                        "new text, logos, brands, or watermarks."),
         {"model_market", "model_home", "model_campaign"}},
    };
    for (const auto &set : sets) {
        const QJsonObject lead = source.value(QLatin1String(set.lead)).toObject();
        // Pins the English lead word for word, so a change to the safety wording fails this test
        // until the expectation is changed with it.
        EXPECT_EQ(lead.value(QLatin1String("en")).toString(), set.english) << set.lead;
        for (const QString &identifier : set.identifiers) {
            const QString key = QStringLiteral("suggest_%1_prompt").arg(identifier);
            // The specific half of each prompt is stored under "@suggest_<identifier>_specific",
            // beside the shared lead.
            const QJsonObject specific = source.value(QStringLiteral("@suggest_%1_specific").arg(identifier)).toObject();
            for (AppLanguage language : AppLanguages::supported()) {
                // The language's raw value is the member name inside each source object, as in
                // "zhHans", "ko", "en" and "ja".
                const QString code = rawValue(language);
                const QString leadText = lead.value(code).toString();
                const QString specificText = specific.value(code).toString();
                // Both halves must exist in every language. Without this check, an empty half
                // would still satisfy the join below and pass unnoticed.
                EXPECT_FALSE(leadText.isEmpty() || specificText.isEmpty()) << qPrintable(key) << " " << qPrintable(code);
                const bool spaced = language == AppLanguage::en || language == AppLanguage::ko;
                // For example, in English the prompt is the lead, one space, then the specific
                // text; in Japanese the two are set directly against each other.
                EXPECT_EQ(text(key, language), leadText + (spaced ? QStringLiteral(" ") : QString()) + specificText)
                    << qPrintable(key) << " " << qPrintable(code);
            }
        }
    }
}

// Character and model samples describe an adult of 25 or older; the statement must survive
// translation.
TEST(WorkspaceTexts, CharacterAndModelSamplesStateTheMinimumAge)
{
    const QStringList identifiers{"anime", "cos_bunny", "cos_maid", "cos_succubus", "cos_cyber", "cos_qipao",
                                  "cos_fox", "cos_beach", "cos_selfie", "model_market", "model_home",
                                  "model_campaign"};
    for (const QString &identifier : identifiers) {
        // A plain substring check: "25" must appear in every language's prompt however the
        // sentence around it is translated.
        for (AppLanguage language : AppLanguages::supported())
            EXPECT_TRUE(text(QStringLiteral("suggest_%1_prompt").arg(identifier), language).contains(QLatin1String("25")))
                << qPrintable(identifier) << " " << qPrintable(rawValue(language));
    }
}

// The composition wiring on a small source: each prompt takes its own set's lead, a missing
// specific half leaves the lead and the separator, and the anime prompt's final text wins.
TEST(WorkspaceTexts, AssemblyComposesLedPromptsAndSetsTheFinalAnimePrompt)
{
    // The plain "suggest_anime_prompt" holds a draft, and its "@" twin holds the final text in all
    // four languages.
    const QByteArray source = R"({
        "suggest_anime_prompt": {"en": "Draft"},
        "@suggest_anime_prompt": {"zhHans": "终稿", "ko": "최종", "en": "Final", "ja": "最終"},
        "@faceKeywordLead": {"en": "Keyword lead."},
        "@faceLead": {"en": "Face lead.", "ja": "顔の前文。"},
        "@modelLead": {"en": "Model lead."},
        "@suggest_face_soft_specific": {"en": "Soft light.", "ja": "やわらかな光。"},
        "@suggest_model_home_specific": {"en": "Warm interior."},
        "@suggest_face_keyword_catalog_specific": {"en": "Catalog look."}
    })";
    // The table is assembled from this one small object alone, so the expectations depend only on
    // the members above.
    const LocalizationTable assembled = LocalizationTable::assemble({QJsonDocument::fromJson(source).object()});

    EXPECT_EQ(assembled.text(QStringLiteral("suggest_face_soft_prompt"), AppLanguage::en), QStringLiteral("Face lead. Soft light."));
    // In Japanese the lead and the specific half join with no space, giving "顔の前文。やわらかな光。".
    EXPECT_EQ(assembled.text(QStringLiteral("suggest_face_soft_prompt"), AppLanguage::ja), QStringLiteral("顔の前文。やわらかな光。"));
    EXPECT_EQ(assembled.text(QStringLiteral("suggest_model_home_prompt"), AppLanguage::en), QStringLiteral("Model lead. Warm interior."));
    EXPECT_EQ(assembled.text(QStringLiteral("suggest_face_keyword_catalog_prompt"), AppLanguage::en),
              QStringLiteral("Keyword lead. Catalog look."));
    // face_natural has no specific half, so the prompt keeps the lead and the English separator,
    // including the trailing space.
    EXPECT_EQ(assembled.text(QStringLiteral("suggest_face_natural_prompt"), AppLanguage::en), QStringLiteral("Face lead. "));
    // The "@" member replaces the plain key's "Draft" in English and supplies the other languages
    // outright.
    EXPECT_EQ(assembled.text(QStringLiteral("suggest_anime_prompt"), AppLanguage::en), QStringLiteral("Final"));
    EXPECT_EQ(assembled.text(QStringLiteral("suggest_anime_prompt"), AppLanguage::ko), QStringLiteral("최종"));
    // No "@" fragment may remain as a key of the assembled table.
    for (const QString &key : assembled.keys())
        EXPECT_FALSE(key.startsWith(QLatin1Char('@'))) << qPrintable(key);
}

// The summaries the creation workspace shows, filled from the built-in table.
class WorkspaceSummaries : public ::testing::Test
{
protected:
    // Members are built in declaration order. The folder must exist before the preferences that
    // use its path, and the preferences before the localizer that takes them.
    QTemporaryDir m_folder;
    Preferences m_preferences{QStringLiteral("test.workspace-texts"), m_folder.path()};
    Localizer m_localizer{m_preferences, table()};
};

TEST_F(WorkspaceSummaries, TableTextsFillTheEstimateAndCostSummaries)
{
    // Languages are selected by their raw code, and each summary below follows the language
    // selected last.
    m_localizer.setSelected(QStringLiteral("ko"));
    // The first argument is the image count and the second the credits, so (3, 6) fills "3장" and
    // "6크레딧".
    EXPECT_EQ(m_localizer.generationEstimateSummary(3, 6), QStringLiteral("3장 · 예상 6크레딧"));
    m_localizer.setSelected(QStringLiteral("ja"));
    // The Japanese cost text uses full-width colons and brackets, set directly against the number.
    EXPECT_EQ(m_localizer.generationCreditCost(2), QStringLiteral("予想使用量：2クレジット（成功した画像の分のみ消費）"));
    m_localizer.setSelected(QStringLiteral("zhHans"));
    // In Chinese the summary spaces each number from the Han around it, as in "1 张" and "2 点".
    EXPECT_EQ(m_localizer.generationEstimateSummary(1, 2), QStringLiteral("1 张图片 · 预计使用 2 点额度"));
}
