/*
 * Tests the JSON encoding, decoding, equality and hashing of ImageJob and
 * GenerationSettingsSnapshot. They also test how PromptSubjectIdentity validates and augments
 * prompts, and how GenerationFailureNotice orders and deduplicates failures. The helpers build one
 * fully populated job; tests then change copies of its encoded object to find which keys are
 * strict, which are lenient, and what error code and path a bad value produces. Round trips run
 * both through QJsonObject values (encodeJsonValue/decodeJsonValue) and through bytes
 * (encodeJson/decodeJson).
 */
#include <gtest/gtest.h>

#include <limits>

#include <QJsonDocument>
#include <QSet>

#include "model/GenerationFailureNotice.h"
#include "model/ImageJob.h"

namespace lumerant {
namespace {

// Provider is set to grok, not openAI, so the lenient-provider test can tell its openAI fallback
// apart from the stored value. Ratio nineSixteen is checked to survive those fallbacks.
GenerationSettingsSnapshot fullSettings()
{
    GenerationSettingsSnapshot s;
    s.mode = GenerationMode::studio;
    s.provider = ImageProvider::grok;
    s.ratio = AspectRatioOption::nineSixteen;
    s.quality = ImageOutputQuality::high;
    s.strict = true;
    s.workflow = LumerantWorkflow::productModel;
    s.maintainReference = true;
    s.referenceFace = true;
    s.referencePose = true;
    s.referencePaths = {QStringLiteral("/refs/a.png"), QStringLiteral("/refs/b.jpg")};
    s.language = AppLanguage::ko;
    s.variationProfile = ProductModelVariationProfile::catalog;
    s.model = QStringLiteral("grok-imagine-image");
    return s;
}

// Sets every optional field, so the encoded object has all 16 keys. batchID is a fresh random UUID
// on each call, so two calls give unequal jobs; tests that compare jobs copy a single result.
ImageJob fullJob()
{
    ImageJob job;
    job.sourcePath = QStringLiteral("/src/shoe.jpg");
    job.outputIndex = 7;
    job.status = JobStatus::completed;
    job.outputPath = QStringLiteral("/out/shoe_007.png");
    job.error = QStringLiteral("none");
    job.attempts = 2;
    job.suiteShot = SuiteShot::detail;
    job.platform = CommercePlatform::amazon;
    job.consistencyScore = 0.875;
    job.subjectIdentity = PromptSubjectIdentity{PromptSubjectKind::knownCharacter, QStringLiteral("STAR_PILOT"),
                                                QStringLiteral("ACE"), QStringLiteral("Ace."),
                                                PromptSubjectSelectionKind::explicit_};
    job.promptSnapshot = QStringLiteral("a shoe");
    job.batchID = QUuid::createUuid();
    job.outputDateFolder = QStringLiteral("240501");
    job.outputFormat = ImageOutputFormat::png;
    job.generationSettings = fullSettings();
    return job;
}

// QJsonValue::toObject yields an empty object for a non-object value, so a job that failed to
// encode as an object would show up as missing keys.
QJsonObject objectOf(const ImageJob &job)
{
    return encodeJsonValue(job).toObject();
}

} // namespace

// Only five keys are written because unset optionals are left out, not written as null. Status
// defaults to "waiting", and the id is written without braces and in upper case.
TEST(ImageJob, RequiredFieldsOnlyWriteFiveKeysAndRoundTrip)
{
    ImageJob job;
    job.sourcePath = ImageJob::promptOnlySourcePath;
    job.outputIndex = 1;
    const QJsonObject object = objectOf(job);
    QStringList keys = object.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"attempts", "id", "outputIndex", "sourcePath", "status"}));
    EXPECT_EQ(object.value(QStringLiteral("status")).toString(), QStringLiteral("waiting"));
    EXPECT_EQ(object.value(QStringLiteral("id")).toString(), job.id.toString(QUuid::WithoutBraces).toUpper());

    // Decoding must accept the upper-case id text and rebuild an equal job that still counts as
    // prompt-only.
    const auto decoded = decodeJsonValue<ImageJob>(object);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), job);
    EXPECT_TRUE(decoded.value().isPromptOnly());
}

TEST(ImageJob, EveryFieldRoundTripsUnderItsKey)
{
    const ImageJob job = fullJob();
    const QJsonObject object = objectOf(job);
    // The 16 keys are the 5 always-written keys plus the 11 optionals that fullJob fills:
    // outputPath, error, suiteShot, platform, consistencyScore, subjectIdentity, promptSnapshot,
    // batchID, outputDateFolder, outputFormat and generationSettings.
    EXPECT_EQ(object.size(), 16);
    EXPECT_EQ(object.value(QStringLiteral("suiteShot")).toString(), QStringLiteral("detail"));
    EXPECT_EQ(object.value(QStringLiteral("platform")).toString(), QStringLiteral("amazon"));
    const QJsonObject identity = object.value(QStringLiteral("subjectIdentity")).toObject();
    // Enum cases are written in snake case, and the trailing underscore of explicit_ is dropped,
    // giving "explicit".
    EXPECT_EQ(identity.value(QStringLiteral("kind")).toString(), QStringLiteral("known_character"));
    EXPECT_EQ(identity.value(QStringLiteral("selectionKind")).toString(), QStringLiteral("explicit"));
    const QJsonObject settings = object.value(QStringLiteral("generationSettings")).toObject();
    // 15 is more than the 13 fields fullSettings assigns, so the snapshot also writes some fields
    // left at their defaults.
    EXPECT_EQ(settings.size(), 15);
    EXPECT_EQ(settings.value(QStringLiteral("provider")).toString(), QStringLiteral("grok"));
    EXPECT_EQ(settings.value(QStringLiteral("language")).toString(), QStringLiteral("ko"));

    const auto decoded = decodeJson<ImageJob>(encodeJson(job));
    ASSERT_TRUE(decoded.ok()) << decoded.error().description().toStdString();
    EXPECT_EQ(decoded.value(), job);
    // Equal jobs must hash equally, or QSet and QHash lookups of decoded jobs would miss.
    EXPECT_EQ(qHash(decoded.value()), qHash(job));
}

TEST(ImageJob, StrictReadsFailTheJobAndNullOptionalsReadAbsent)
{
    const QJsonObject valid = objectOf(fullJob());
    // Undefined serves as a signal to delete the key; any other value, Null included, replaces it.
    const auto withValue = [&valid](const char *key, const QJsonValue &value) {
        QJsonObject object = valid;
        if (value.isUndefined())
            object.remove(QLatin1String(key));
        else
            object.insert(QLatin1String(key), value);
        return decodeJsonValue<ImageJob>(object);
    };
    // A missing required key gives keyNotFound, an unrecognised enum string gives dataCorrupted,
    // and a wrong JSON type gives typeMismatch. The error path names the failing key.
    EXPECT_EQ(withValue("attempts", QJsonValue::Undefined).error().code, JsonError::Code::keyNotFound);
    EXPECT_EQ(withValue("status", QStringLiteral("done")).error().code, JsonError::Code::dataCorrupted);
    EXPECT_EQ(withValue("suiteShot", QStringLiteral("Hero")).error().path, QStringLiteral("suiteShot"));
    EXPECT_EQ(withValue("outputIndex", QStringLiteral("7")).error().code, JsonError::Code::typeMismatch);

    // An explicit null on an optional key decodes as absent, and re-encoding then omits the key,
    // so the null is not kept.
    const auto nullPath = withValue("outputPath", QJsonValue::Null);
    ASSERT_TRUE(nullPath.ok());
    EXPECT_EQ(nullPath.value().outputPath, std::nullopt);
    EXPECT_FALSE(objectOf(nullPath.value()).contains(QStringLiteral("outputPath")));
}

// A NaN or infinite score must act exactly like no score in every respect: the effective score,
// equality, hashing and encoding.
TEST(ImageJob, ScoreThatIsNotANumberIsTreatedAsNoScore)
{
    ImageJob unscored = fullJob();
    unscored.consistencyScore.reset();
    // Infinity is tested as well as NaN, so any non-finite score counts as absent, not just NaN.
    for (const double score : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        ImageJob job = unscored;
        job.consistencyScore = score;
        EXPECT_EQ(job.effectiveConsistencyScore(), std::nullopt);
        // Otherwise a job would not even equal itself, and could never be found in a list or set.
        EXPECT_EQ(job, job);
        EXPECT_EQ(job, unscored);
        EXPECT_EQ(qHash(job), qHash(unscored));

        const QByteArray bytes = encodeJson(job);
        EXPECT_FALSE(bytes.contains("consistencyScore"));
        // JSON has no form for NaN or infinity, so the key must be dropped before serialising
        // rather than written as null.
        EXPECT_FALSE(bytes.contains("null"));
        const auto decoded = decodeJson<ImageJob>(bytes);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.value().consistencyScore, std::nullopt);
        EXPECT_EQ(decoded.value(), job);
    }
    // Zero is a real score and must stay distinct from an absent one.
    ImageJob scored = unscored;
    scored.consistencyScore = 0.0;
    EXPECT_EQ(scored.effectiveConsistencyScore(), 0.0);
    EXPECT_NE(scored, unscored);
}

// Every provider value tried here decodes to openAI: missing, a string, a number, or null. The
// rest of the object must still decode, which ratio confirms.
TEST(GenerationSettingsSnapshot, ProviderIsLenientEverythingElseStrict)
{
    const QJsonObject valid = encodeJsonValue(fullSettings()).toObject();
    for (const QJsonValue &provider : {QJsonValue(QJsonValue::Undefined), QJsonValue(QStringLiteral("openAI")),
                                       QJsonValue(42), QJsonValue(QJsonValue::Null)}) {
        QJsonObject object = valid;
        if (provider.isUndefined())
            object.remove(QStringLiteral("provider"));
        else
            object.insert(QStringLiteral("provider"), provider);
        const auto decoded = decodeJsonValue<GenerationSettingsSnapshot>(object);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded.value().provider, ImageProvider::openAI);
        EXPECT_EQ(decoded.value().ratio, AspectRatioOption::nineSixteen);
    }
    // Unlike provider, a missing language, referencePaths or strict key makes the whole snapshot
    // fail.
    for (const char *required : {"language", "referencePaths", "strict"}) {
        QJsonObject object = valid;
        object.remove(QLatin1String(required));
        EXPECT_FALSE(decodeJsonValue<GenerationSettingsSnapshot>(object).ok()) << required;
    }
    // variationProfile and model are optional; removing them decodes to nullopt, not an error.
    QJsonObject optionalsGone = valid;
    optionalsGone.remove(QStringLiteral("variationProfile"));
    optionalsGone.remove(QStringLiteral("model"));
    const auto decoded = decodeJsonValue<GenerationSettingsSnapshot>(optionalsGone);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value().variationProfile, std::nullopt);
    EXPECT_EQ(decoded.value().model, std::nullopt);
}

// Equality reaches into the nested settings and tells an absent score from a present one.
TEST(ImageJob, EqualityCoversEveryFieldAndCanonicalText)
{
    const ImageJob job = fullJob();
    ImageJob scored = job;
    scored.consistencyScore = 0.5;
    EXPECT_NE(scored, job);
    ImageJob settingsChanged = job;
    settingsChanged.generationSettings->referenceBackground = true;
    EXPECT_NE(settingsChanged, job);
    ImageJob unscored = job;
    unscored.consistencyScore.reset();
    EXPECT_NE(unscored, job);

    // Text fields are compared after Unicode normalisation: a precomposed é and e plus a combining
    // accent must compare equal and hash equally.
    ImageJob precomposed = job;
    precomposed.promptSnapshot = QStringLiteral("caf\u00e9");
    ImageJob decomposed = job;
    decomposed.promptSnapshot = QStringLiteral("cafe\u0301");
    EXPECT_EQ(precomposed, decomposed);
    EXPECT_EQ(qHash(precomposed), qHash(decomposed));
}

// Per the table, validation uppercases the text and folds ß to SS. It drops other non-ASCII
// letters and turns each run of other characters into one underscore, trimmed at the ends. It then
// caps the slug at 48 characters.
TEST(PromptSubjectIdentity, SafeSlugsThroughValidation)
{
    const auto slugOf = [](const QString &text) {
        // Character slug "XX" stays fixed and valid, so only the franchise text decides the
        // result.
        return PromptSubjectIdentity{PromptSubjectKind::knownCharacter, text, QStringLiteral("XX"), {}, {}}
            .validated()
            .franchiseSlug;
    };
    // 47 letters plus " b" becomes 47 letters, "_", "B", which is 49 characters. The cap cuts it
    // to 48 and leaves a trailing underscore, which shows trimming happens before the cap.
    const QString letters47(47, u'a');
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("Star Pilot 7"), QStringLiteral("STAR_PILOT_7")},
        {QStringLiteral("Caf\u00e9 Noir!"), QStringLiteral("CAF_NOIR")},
        {QStringLiteral("--a--b--"), QStringLiteral("A_B")},
        {QStringLiteral("stra\u00dfe"), QStringLiteral("STRASSE")},
        {QStringLiteral("snake_case_name"), QStringLiteral("SNAKE_CASE_NAME")},
        {QString(60, u'q'), QString(48, u'Q')},
        {letters47 + QStringLiteral(" b"), letters47.toUpper() + u'_'},
        {QStringLiteral("\u6a5f\u52d5\u6226\u58eb"), QString()},
        {QStringLiteral("Z"), QString()},
    };
    // The CJK name and "Z" both produce an empty slug.
    for (const auto &[input, expected] : rows)
        EXPECT_EQ(slugOf(input), expected) << input.toStdString();
}

// The originalAnime kind, or a franchise that is too short, gives back the default-built identity.
TEST(PromptSubjectIdentity, ValidationFallsBackToTheBlankIdentity)
{
    const PromptSubjectIdentity blank;
    const PromptSubjectIdentity original{PromptSubjectKind::originalAnime, QStringLiteral("SERIES"),
                                         QStringLiteral("HERO"), QStringLiteral("x"), PromptSubjectSelectionKind::random};
    EXPECT_EQ(original.validated(), blank);
    const PromptSubjectIdentity shortFranchise{PromptSubjectKind::knownCharacter, QStringLiteral("A"),
                                               QStringLiteral("Hero"), QStringLiteral("x"), {}};
    EXPECT_EQ(shortFranchise.validated(), blank);

    // Slugs are normalised, the instruction is trimmed of spaces, newlines and tabs, and the
    // selection kind is kept.
    const PromptSubjectIdentity known{PromptSubjectKind::knownCharacter, QStringLiteral("space saga"),
                                      QStringLiteral("the pilot"), QStringLiteral("  \n Keep the red scarf. \t"),
                                      PromptSubjectSelectionKind::verified};
    const PromptSubjectIdentity expected{PromptSubjectKind::knownCharacter, QStringLiteral("SPACE_SAGA"),
                                         QStringLiteral("THE_PILOT"), QStringLiteral("Keep the red scarf."),
                                         PromptSubjectSelectionKind::verified};
    EXPECT_EQ(known.validated(), expected);
}

// The prompt is kept verbatim, surrounding spaces included. A blank line and the lock sentence
// with the trimmed instruction follow it.
TEST(PromptSubjectIdentity, AugmentedPromptAddsTheLockOnlyWithAnInstruction)
{
    PromptSubjectIdentity identity{PromptSubjectKind::knownCharacter, QStringLiteral("SERIES"), QStringLiteral("HERO"),
                                   QStringLiteral("  Draw the hero.  "), {}};
    EXPECT_EQ(identity.augmentedPrompt(QStringLiteral(" a portrait ")),
              QStringLiteral(" a portrait \n\nCHARACTER IDENTITY LOCK: Draw the hero. Keep this exact established "
                             "character identity throughout the image."));
    // An instruction that is only whitespace, or a kind other than knownCharacter, leaves the
    // prompt unchanged.
    identity.selectionInstruction = QStringLiteral(" \n\t ");
    EXPECT_EQ(identity.augmentedPrompt(QStringLiteral("p")), QStringLiteral("p"));
    identity.selectionInstruction = QStringLiteral("x");
    identity.kind = PromptSubjectKind::originalAnime;
    EXPECT_EQ(identity.augmentedPrompt(QStringLiteral("p")), QStringLiteral("p"));
}

// append keeps failures sorted by outputIndex. Items with equal indexes stay in insertion order,
// so "first five" comes before "second five".
TEST(GenerationFailureNotice, KeepsOneItemPerJobInStableOutputOrder)
{
    const GenerationFailureItem five{QUuid::createUuid(), 5, QStringLiteral("first five")};
    const GenerationFailureItem two{QUuid::createUuid(), 2, QStringLiteral("two")};
    const GenerationFailureItem otherFive{QUuid::createUuid(), 5, QStringLiteral("second five")};
    GenerationFailureNotice notice;
    notice.append(five);
    notice.append(two);
    notice.append(otherFive);
    EXPECT_EQ(notice.failures, (QList<GenerationFailureItem>{two, five, otherFive}));

    const GenerationFailureNotice before = notice;
    // A second failure for a job already listed is ignored, even with a different index and
    // message.
    notice.append(GenerationFailureItem{two.jobID, 1, QStringLiteral("again")});
    EXPECT_EQ(notice, before);
    GenerationFailureNotice other = notice;
    // The notice id takes part in equality.
    other.id = QUuid::createUuid();
    EXPECT_NE(other, notice);
}

} // namespace lumerant
