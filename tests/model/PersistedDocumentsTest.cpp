/*
 * Checks that each persisted model document (batch snapshots, workflow drafts, history records,
 * prompt presets, saved output locations and remote history) writes the expected JSON keys and
 * reads back to an equal value. It also checks that the document fails as a whole when any nested
 * element is malformed. Builders at the top produce a minimal and a fully populated BatchSnapshot
 * and a bare WorkflowDraft, all stamped with one fixed time so encoded text and equality stay the
 * same on each run. Besides decoding, the tests pin the acceptance rules in isAcceptable and the
 * values restoreSettings fills for fields a sparser document leaves absent. Key counts act as
 * tripwires: adding, dropping or renaming a persisted field changes them and must be matched here.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "model/BatchSnapshot.h"
#include "model/HistoryRecord.h"
#include "model/PromptPreset.h"
#include "model/RemoteHistoryRecord.h"
#include "model/SavedOutputLocation.h"
#include "model/WorkflowDraft.h"

namespace lumerant {
namespace {

// A fixed whole-second instant, so the written createdAt text and every equality check are the
// same on each run.
const QDateTime when = QDateTime::fromSecsSinceEpoch(1'714'566'896, Qt::UTC);

// The job's generation settings name the workflow, so a job built for another workflow is how the
// tests make a mismatched batch.
ImageJob jobFor(LumerantWorkflow workflow, const QString &source = QStringLiteral("/src/a.jpg"))
{
    ImageJob job;
    job.sourcePath = source;
    job.outputIndex = 1;
    GenerationSettingsSnapshot settings;
    settings.workflow = workflow;
    job.generationSettings = settings;
    return job;
}

// Sets only what the acceptance rules need and leaves the snapshot's own workflow key unset, so
// the single job's settings carry the workflow.
BatchSnapshot minimalSnapshot(LumerantWorkflow workflow)
{
    BatchSnapshot snapshot;
    snapshot.createdAt = when;
    snapshot.sourceFolder = QStringLiteral("/src");
    snapshot.outputFolder = QStringLiteral("/src/AI_OUTPUT");
    snapshot.prompt = QStringLiteral("a prompt");
    // Two per image lies inside the accepted range of 1 to 20 pinned by the acceptance table.
    snapshot.perImage = 2;
    snapshot.jobs = {jobFor(workflow)};
    return snapshot;
}

// Fills the optional fields as well, so the encoded object carries all 34 keys the round-trip test
// counts.
BatchSnapshot fullSnapshot()
{
    BatchSnapshot s = minimalSnapshot(LumerantWorkflow::productModel);
    // The current schema version, which the round-trip test expects to encode as 2.
    s.schemaVersion = BatchSnapshot::currentSchemaVersion;
    s.referencePaths = QStringList{QStringLiteral("/r.png")};
    s.maintainReference = true;
    s.referenceFace = false;
    s.referenceClothing = true;
    s.referencePose = true;
    s.referenceBackground = true;
    s.promptOnly = false;
    s.sourceFolders = QStringList{QStringLiteral("/src")};
    s.explicitImagePaths = QStringList{QStringLiteral("/x.jpg")};
    // Present but empty, so the round trip also covers an optional list that is set yet holds
    // nothing.
    s.excludedImagePaths = QStringList{};
    s.includeSubfolders = true;
    s.concurrency = 3;
    s.workflow = LumerantWorkflow::productModel;
    s.suiteMode = true;
    s.commercePlatform = CommercePlatform::rakuten;
    s.currentPreviewBatchID = QUuid::createUuid();
    s.batchAnchorPath = QStringLiteral("/out/anchor.png");
    s.lastStartedPrompt = QStringLiteral("last");
    s.selectedReferencePath = QStringLiteral("/r.png");
    // The second bookmark holds a zero byte, which a text document can only carry because
    // bookmarks are written as base64.
    s.sourceBookmarks = QList<QByteArray>{QByteArray("one"), QByteArray("\x00\x01", 2)};
    s.referenceBookmarks = QList<QByteArray>{QByteArray("ref")};
    s.freeMode = false;
    s.controlledMode = GenerationMode::studio;
    return s;
}

// updatedAt is filled because reading a draft requires that key, as the undated case further down
// shows.
WorkflowDraft draftFor(LumerantWorkflow workflow)
{
    WorkflowDraft draft;
    draft.workflow = workflow;
    draft.prompt = QStringLiteral("p");
    draft.updatedAt = when;
    return draft;
}

// Encodes any model value and takes the JSON object, so key counts and single fields can be
// checked without going through bytes.
template <typename T>
QJsonObject objectOf(const T &value)
{
    return encodeJsonValue(value).toObject();
}

} // namespace

TEST(BatchSnapshot, WritesItsKeysAndRoundTrips)
{
    // The minimal snapshot writes 10 keys and the full one 34; any change in the persisted field
    // set shows up in these counts first.
    const BatchSnapshot minimal = minimalSnapshot(LumerantWorkflow::faceSwap);
    EXPECT_EQ(objectOf(minimal).size(), 10);
    const BatchSnapshot snapshot = fullSnapshot();
    const QJsonObject full = objectOf(snapshot);
    EXPECT_EQ(full.size(), 34);
    EXPECT_EQ(full.value(QStringLiteral("schemaVersion")).toInt(), 2);
    EXPECT_EQ(full.value(QStringLiteral("createdAt")).toString(), QStringLiteral("2024-05-01T12:34:56Z"));
    // The second bookmark's raw bytes come out as base64 text rather than as a string.
    EXPECT_EQ(full.value(QStringLiteral("sourceBookmarks")).toArray().at(1).toString(), QStringLiteral("AAE="));

    // Decoding goes through the full byte encoding, and the result is compared by re-encoding it,
    // so a field lost on either path changes the object.
    const auto decoded = decodeJson<BatchSnapshot>(encodeJson(snapshot));
    ASSERT_TRUE(decoded.ok()) << decoded.error().description().toStdString();
    EXPECT_EQ(objectOf(decoded.value()), full);
}

TEST(BatchSnapshot, BrokenJobFailsTheWholeSnapshot)
{
    // Starts from a valid snapshot and appends a copy of its job with an unknown platform value,
    // so only the second array element is bad.
    QJsonObject object = objectOf(minimalSnapshot(LumerantWorkflow::faceSwap));
    QJsonArray jobs = object.value(QStringLiteral("jobs")).toArray();
    QJsonObject job = jobs.at(0).toObject();
    job.insert(QStringLiteral("platform"), QStringLiteral("ebay"));
    jobs.append(job);
    object.insert(QStringLiteral("jobs"), jobs);
    const auto decoded = decodeJsonValue<BatchSnapshot>(object);
    ASSERT_FALSE(decoded.ok());
    // The error path names the array index and key; one bad job fails the whole snapshot rather
    // than leaving a partial one.
    EXPECT_EQ(decoded.error().path, QStringLiteral("jobs[1].platform"));
}

TEST(BatchSnapshot, AcceptanceRules)
{
    // Every row is judged against this window, the workflow minimalSnapshot was built for. Schema
    // versions 1 and 2 pass and 3 fails, perImage must be 1 to 20, attempts at most 7, and a batch
    // needs at least one job, with no duplicate and none of another workflow.
    const LumerantWorkflow window = LumerantWorkflow::faceSwap;
    struct Row
    {
        const char *name;
        std::function<void(BatchSnapshot &)> change;
        bool accepted;
    };
    // The prompt rows use é, two bytes in UTF-8: 50,000 of them are exactly 100,000 bytes and
    // pass, and one more character fails, so the cap counts encoded bytes. Paths work the same:
    // 32,768 ASCII characters pass, but 16,385 é are 32,770 bytes and fail.
    const Row rows[] = {
        {"unchanged", [](BatchSnapshot &) {}, true},
        {"version1", [](BatchSnapshot &s) { s.schemaVersion = 1; }, true},
        {"version2", [](BatchSnapshot &s) { s.schemaVersion = 2; }, true},
        {"version3", [](BatchSnapshot &s) { s.schemaVersion = 3; }, false},
        {"otherWorkflow", [](BatchSnapshot &s) { s.workflow = LumerantWorkflow::productModel; }, false},
        {"noJobs", [](BatchSnapshot &s) { s.jobs.clear(); }, false},
        {"duplicateJob", [](BatchSnapshot &s) { s.jobs.append(s.jobs.first()); }, false},
        {"perImage0", [](BatchSnapshot &s) { s.perImage = 0; }, false},
        {"perImage20", [](BatchSnapshot &s) { s.perImage = 20; }, true},
        {"perImage21", [](BatchSnapshot &s) { s.perImage = 21; }, false},
        {"prompt100000Bytes", [](BatchSnapshot &s) { s.prompt = QString(50'000, QChar(0xe9)); }, true},
        {"prompt100001Bytes", [](BatchSnapshot &s) { s.prompt = QString(50'000, QChar(0xe9)) + u'x'; }, false},
        {"attempts7", [](BatchSnapshot &s) { s.jobs[0].attempts = 7; }, true},
        {"attempts8", [](BatchSnapshot &s) { s.jobs[0].attempts = 8; }, false},
        {"sourcePathTooLong", [](BatchSnapshot &s) { s.jobs[0].sourcePath = QString(32'769, u'a'); }, false},
        {"outputPathAtLimit", [](BatchSnapshot &s) { s.jobs[0].outputPath = QString(32'768, u'a'); }, true},
        {"outputPathTooLong", [](BatchSnapshot &s) { s.jobs[0].outputPath = QString(16'385, QChar(0xe9)); }, false},
        {"promptSnapshotTooLong",
         [](BatchSnapshot &s) { s.jobs[0].promptSnapshot = QString(100'001, u'a'); }, false},
        {"jobOfOtherWorkflow",
         [](BatchSnapshot &s) { s.jobs.append(jobFor(LumerantWorkflow::promptOnly)); }, false},
    };
    for (const Row &row : rows) {
        BatchSnapshot snapshot = minimalSnapshot(window);
        // Each row starts from a fresh minimal snapshot, so changes never pile up between rows.
        row.change(snapshot);
        // The row name goes into the failure message to tell which limit broke.
        EXPECT_EQ(snapshot.isAcceptable(window), row.accepted) << row.name;
    }
}

TEST(BatchSnapshot, WorkflowFromKeyThenJobSettingsThenPromptOnlyFlag)
{
    BatchSnapshot snapshot = minimalSnapshot(LumerantWorkflow::faceSwap);
    // With the workflow key unset, the faceSwap job still decides although a default-constructed
    // job now comes first.
    snapshot.jobs.prepend(ImageJob{});
    EXPECT_EQ(snapshot.effectiveWorkflow(), LumerantWorkflow::faceSwap);
    // A stored workflow key wins over what the jobs say.
    snapshot.workflow = LumerantWorkflow::promptOnly;
    EXPECT_EQ(snapshot.effectiveWorkflow(), LumerantWorkflow::promptOnly);
    snapshot.workflow.reset();
    snapshot.jobs = {ImageJob{}};
    // With no key and only a default job, the promptOnly flag decides.
    snapshot.promptOnly = true;
    EXPECT_EQ(snapshot.effectiveWorkflow(), LumerantWorkflow::promptOnly);
    snapshot.promptOnly.reset();
    // With none of the three set, the result ends at productModel.
    EXPECT_EQ(snapshot.effectiveWorkflow(), LumerantWorkflow::productModel);
}

TEST(BatchSnapshot, RestoreFillsAbsentSettings)
{
    BatchSnapshot snapshot = minimalSnapshot(LumerantWorkflow::productModel);
    // For a minimal productModel snapshot the restored values are referenceFace true and freeMode
    // false, with every other field at the struct's defaults.
    BatchSnapshotRestoreSettings expected;
    expected.referenceFace = true;
    expected.freeMode = false;
    EXPECT_EQ(snapshot.restoreSettings(LumerantWorkflow::productModel, false), expected);

    // Passing true as the second argument turns maintainReference on.
    expected.maintainReference = true;
    EXPECT_EQ(snapshot.restoreSettings(LumerantWorkflow::productModel, true), expected);
    snapshot.maintainReference = true;
    // With the argument false, maintainReference comes back false even though the snapshot stored
    // true.
    EXPECT_FALSE(snapshot.restoreSettings(LumerantWorkflow::productModel, false).maintainReference);

    snapshot.suiteMode = true;
    EXPECT_TRUE(snapshot.restoreSettings(LumerantWorkflow::productModel, false).suiteMode);
    // suiteMode is restored for productModel but comes back off for faceSwap, and a promptOnly
    // restore leaves freeMode empty.
    EXPECT_FALSE(snapshot.restoreSettings(LumerantWorkflow::faceSwap, false).suiteMode);
    EXPECT_EQ(snapshot.restoreSettings(LumerantWorkflow::promptOnly, false).freeMode, std::nullopt);

    // A job whose source is the prompt-only source path makes the restore report free mode.
    snapshot.jobs.append(jobFor(LumerantWorkflow::productModel, ImageJob::promptOnlySourcePath));
    EXPECT_EQ(snapshot.restoreSettings(LumerantWorkflow::productModel, false).freeMode, true);
    // A stored promptOnly of false outweighs that job.
    snapshot.promptOnly = false;
    EXPECT_EQ(snapshot.restoreSettings(LumerantWorkflow::productModel, false).freeMode, false);
    snapshot.promptOnly.reset();
    snapshot.jobs.removeLast();
    // Mode free gives freeMode true, and a stored freeMode of false then outweighs the mode.
    snapshot.mode = GenerationMode::free;
    EXPECT_EQ(snapshot.restoreSettings(LumerantWorkflow::faceSwap, false).freeMode, true);
    snapshot.freeMode = false;
    EXPECT_EQ(snapshot.restoreSettings(LumerantWorkflow::faceSwap, false).freeMode, false);
}

TEST(WorkflowDraft, RoundTripsAndEnforcesItsVersion)
{
    WorkflowDraft draft = draftFor(LumerantWorkflow::productModel);
    draft.includeSubfolders = true;
    draft.variationProfile = ProductModelVariationProfile::dynamic;
    const QJsonObject object = objectOf(draft);
    // With includeSubfolders and variationProfile set, a draft writes 17 keys.
    EXPECT_EQ(object.size(), 17);
    const auto decoded = decodeJsonValue<WorkflowDraft>(object);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), draft);

    // A draft stamped schema version 2 still decodes, but isAcceptable refuses it; the unchanged
    // draft is accepted only for its own workflow.
    QJsonObject version2 = object;
    version2.insert(QStringLiteral("schemaVersion"), 2);
    const auto decodedVersion2 = decodeJsonValue<WorkflowDraft>(version2);
    ASSERT_TRUE(decodedVersion2.ok());
    EXPECT_FALSE(decodedVersion2.value().isAcceptable(LumerantWorkflow::productModel));
    EXPECT_TRUE(decoded.value().isAcceptable(LumerantWorkflow::productModel));
    EXPECT_FALSE(decoded.value().isAcceptable(LumerantWorkflow::faceSwap));

    QJsonObject undated = object;
    undated.remove(QStringLiteral("updatedAt"));
    // updatedAt is required: without it decoding fails with keyNotFound rather than taking a
    // default.
    EXPECT_EQ(decodeJsonValue<WorkflowDraft>(undated).error().code, JsonError::Code::keyNotFound);

    WorkflowDraft later = draft;
    later.updatedAt = when.addSecs(1);
    // Equality reads updatedAt, so one second apart is enough to differ.
    EXPECT_NE(later, draft);
}

TEST(WorkflowDraft, KeepsTheChosenInputsAndReadsDraftsWithoutThem)
{
    WorkflowDraft draft = draftFor(LumerantWorkflow::faceSwap);
    draft.sourceFolders = QStringList{QStringLiteral("/shoot")};
    draft.explicitImagePaths = QStringList{QStringLiteral("/single.png")};
    draft.excludedImagePaths = QStringList{QStringLiteral("/shoot/a.png")};
    draft.referencePaths = QStringList{QStringLiteral("/refs/face.png")};
    const QJsonObject object = objectOf(draft);
    EXPECT_EQ(object.value(QStringLiteral("explicitImagePaths")).toArray().first().toString(), QStringLiteral("/single.png"));
    const auto decoded = decodeJsonValue<WorkflowDraft>(object);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), draft);

    // A draft without the four input lists still decodes, leaves explicitImagePaths absent and
    // stays acceptable.
    QJsonObject older = object;
    for (const char *key : {"sourceFolders", "explicitImagePaths", "excludedImagePaths", "referencePaths"})
        older.remove(QLatin1String(key));
    const auto decodedOlder = decodeJsonValue<WorkflowDraft>(older);
    ASSERT_TRUE(decodedOlder.ok());
    EXPECT_FALSE(decodedOlder.value().explicitImagePaths);
    EXPECT_TRUE(decodedOlder.value().isAcceptable(LumerantWorkflow::faceSwap));
}

TEST(WorkflowDraft, RestoreFillsAbsentSettings)
{
    struct Row
    {
        LumerantWorkflow workflow;
        GenerationMode mode;
        std::optional<GenerationMode> controlled;
        bool freeMode;
        std::optional<GenerationMode> expectedControlled;
    };
    // Free mode follows mode being free. A stored non-free controlled mode is kept. Otherwise it
    // falls back by workflow: studio for a faceSwap draft in studio, model for a free faceSwap,
    // and modelAndBackground for productModel, even replacing a stored free. promptOnly has none.
    const Row rows[] = {
        {LumerantWorkflow::faceSwap, GenerationMode::studio, std::nullopt, false, GenerationMode::studio},
        {LumerantWorkflow::faceSwap, GenerationMode::free, std::nullopt, true, GenerationMode::model},
        {LumerantWorkflow::productModel, GenerationMode::free, std::nullopt, true, GenerationMode::modelAndBackground},
        {LumerantWorkflow::productModel, GenerationMode::free, GenerationMode::lingerie, true, GenerationMode::lingerie},
        {LumerantWorkflow::productModel, GenerationMode::studio, GenerationMode::free, false,
         GenerationMode::modelAndBackground},
        {LumerantWorkflow::promptOnly, GenerationMode::free, std::nullopt, true, std::nullopt},
    };
    for (const Row &row : rows) {
        WorkflowDraft draft = draftFor(row.workflow);
        draft.mode = row.mode;
        draft.controlledMode = row.controlled;
        const WorkflowDraftRestoreSettings settings = draft.restoreSettings();
        EXPECT_EQ(settings.freeMode, row.freeMode);
        EXPECT_EQ(settings.controlledMode, row.expectedControlled);
        // draftFor leaves these two unset, so the checks pin their restore defaults.
        EXPECT_FALSE(settings.includeSubfolders);
        EXPECT_EQ(settings.variationProfile, ProductModelVariationProfile::automatic);
    }
    WorkflowDraft draft = draftFor(LumerantWorkflow::faceSwap);
    // A stored freeMode of true is kept whatever the mode gives.
    draft.freeMode = true;
    EXPECT_TRUE(draft.restoreSettings().freeMode);
}

TEST(HistoryRecord, OneBadRecordFailsTheArrayAndAbsentStaysAbsent)
{
    HistoryRecord record;
    record.date = when;
    record.prompt = QStringLiteral("p");
    const QJsonObject object = objectOf(record);
    // A record with only date and prompt set writes 9 keys.
    EXPECT_EQ(object.size(), 9);

    const auto decoded = decodeJson<QList<HistoryRecord>>(encodeJson(QList<HistoryRecord>{record}));
    ASSERT_TRUE(decoded.ok());
    // An absent outputPaths decodes as absent, not as an empty list; the empty-list case below
    // compares unequal to it.
    EXPECT_EQ(decoded.value().first().outputPaths, std::nullopt);
    EXPECT_EQ(decoded.value().first(), record);

    QJsonObject badMode = object;
    badMode.insert(QStringLiteral("mode"), QStringLiteral("portrait"));
    // One record with an unknown mode value fails the whole array, though the record before it is
    // valid.
    EXPECT_FALSE(decodeJsonValue<QList<HistoryRecord>>(QJsonArray{object, badMode}).ok());

    HistoryRecord recovered = record;
    // Equality reads recoveredFromOutput: setting it false makes a record different from the
    // default one.
    recovered.recoveredFromOutput = false;
    EXPECT_NE(recovered, record);
    HistoryRecord emptyPaths = record;
    emptyPaths.outputPaths = QStringList{};
    EXPECT_NE(emptyPaths, record);
}

TEST(HistoryRecord, RecordLeftWithItsDefaultsStillWritesAReadableDocument)
{
    // One unreadable record would cost the whole history file.
    const QList<HistoryRecord> records{HistoryRecord{}};
    const auto decoded = decodeJson<QList<HistoryRecord>>(encodeJson(records));
    ASSERT_TRUE(decoded.ok()) << decoded.error().description().toStdString();
    // Compared in whole seconds, so a sub-second part of the default date does not decide the
    // test.
    EXPECT_EQ(decoded.value().first().date.toSecsSinceEpoch(), records.first().date.toSecsSinceEpoch());
}

TEST(PromptPreset, EqualityAndHashOverAllThreeFields)
{
    // The rename shows that equality reads the name as well as id and prompt.
    const PromptPreset preset{QUuid::createUuid(), QStringLiteral("Name"), QStringLiteral("Prompt")};
    PromptPreset renamed = preset;
    renamed.name = QStringLiteral("Other");
    EXPECT_NE(renamed, preset);
    const auto decoded = decodeJson<QList<PromptPreset>>(encodeJson(QList<PromptPreset>{preset}));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value().first(), preset);
    // Equal presets hash alike after a round trip, which hashed containers keyed by preset rely
    // on.
    EXPECT_EQ(qHash(decoded.value().first()), qHash(preset));
    // A preset missing its prompt key is rejected.
    EXPECT_FALSE(decodeJson<QList<PromptPreset>>(R"([{"id":"0B5E2C1A-9F3D-4E2B-8A71-3C4D5E6F7A8B","name":"x"}])").ok());
}

TEST(SavedOutputLocation, BookmarkIsBase64)
{
    // The bookmark holds bytes that are not valid text, so only an encoding like base64 can carry
    // them in JSON.
    const QByteArray bookmark("\x01\x02\xfe\xff bookmark", 13);
    const SavedOutputLocation location{QStringLiteral("/home/u/out"), bookmark};
    const QJsonObject object = objectOf(location);
    // Written as Latin-1 base64 of the raw bytes and decoded back to an equal location.
    EXPECT_EQ(object.value(QStringLiteral("bookmark")).toString(), QString::fromLatin1(bookmark.toBase64()));
    EXPECT_EQ(decodeJsonValue<SavedOutputLocation>(object).value(), location);
}

TEST(RemoteHistoryRecord, DecodesSnakeCaseWireKeys)
{
    const QByteArray wire = R"([{"id":"0b5e2c1a-9f3d-4e2b-8a71-3c4d5e6f7a8b","created_at":"2024-05-01T12:00:00Z",
        "results":[{"id":"1b5e2c1a-9f3d-4e2b-8a71-3c4d5e6f7a8b","filename":"a.png","content_type":"image/png",
                    "byte_size":1024,"download_path":"v1/history/x/results/y"},
                   {"id":"2b5e2c1a-9f3d-4e2b-8a71-3c4d5e6f7a8b","filename":"b.png","content_type":"image/png",
                    "byte_size":2048,"downloadPath":"v1/history/x/results/z"}]}])";
    // Parses the wire bytes, renames snake_case keys to camelCase, including those nested in the
    // results array, then decodes the list.
    const auto decode = [](const QByteArray &bytes) {
        return decodeJsonValue<QList<RemoteHistoryRecord>>(
            convertKeysFromSnakeCase(QJsonDocument::fromJson(bytes).array()));
    };
    // The second result already spells downloadPath in camelCase, and the conversion leaves it
    // usable.
    const auto decoded = decode(wire);
    ASSERT_TRUE(decoded.ok()) << decoded.error().description().toStdString();
    const RemoteHistoryRecord &record = decoded.value().first();
    // createdAt stays the wire's text rather than a parsed date.
    EXPECT_EQ(record.createdAt, QStringLiteral("2024-05-01T12:00:00Z"));
    ASSERT_EQ(record.results.size(), 2);
    EXPECT_EQ(record.results[0].byteSize, 1024);
    EXPECT_EQ(record.results[1].downloadPath, QStringLiteral("v1/history/x/results/z"));

    RemoteHistoryRecord changed = record;
    changed.results[1].byteSize = 1;
    EXPECT_NE(changed, record);
    // A second decode of the same bytes hashes the same as the first.
    EXPECT_EQ(qHash(decode(wire).value().first()), qHash(record));

    QByteArray missing = wire;
    // Replacing downloadPath with an unknown key leaves a required field missing, so the whole
    // list fails.
    missing.replace("\"downloadPath\":\"v1/history/x/results/z\"", "\"path\":\"z\"");
    EXPECT_FALSE(decode(missing).ok());
}

} // namespace lumerant
