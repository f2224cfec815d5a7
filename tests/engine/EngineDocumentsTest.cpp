/*
 * Tests how the engine saves and restores its documents: the per-workflow draft, the shared output
 * location and the per-workflow active snapshot. Most tests follow the same path: put a file under
 * the data path, build a fresh engine, run reloadPersistedStateIfPristine, then read the engine's
 * accessors. The cases cover rejected drafts, free mode inferred from older drafts, damaged drafts
 * falling back to their backup twin, an output folder that goes missing and comes back, what a
 * snapshot holds, the size cap, and which write may raise an alert. Debounce and retry timers run
 * on the fake m_clock, so tests advance it instead of sleeping.
 */
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoroTask>

#include "engine/EngineTestSupport.h"
#include "model/SavedOutputLocation.h"

namespace lumerant::test {
namespace {

class EngineDocumentsTest : public EngineFixture
{
protected:
    // Writes raw bytes without going through Persistence's encoding, so a test can plant
    // truncated, wrongly typed or oversized files. A failed ASSERT here only leaves the helper,
    // not the calling test.
    void writeDocument(const QString &name, const QByteArray &bytes) { ASSERT_TRUE(writeFile(dataPath() + u'/' + name, bytes)); }

    // The file name comes from draft.workflow, so a draft is always stored where its own workflow
    // will look for it.
    void writeDraft(const WorkflowDraft &draft)
    {
        ASSERT_TRUE(Persistence(dataPath()).writeEncodedData(encodeJson(draft), BatchViewModel::draftFileName(draft.workflow)).ok());
    }

    // Mode studio and perImage 4 differ from the faceSwap defaults (mode model, perImage 1), so a
    // test can tell an applied draft from an ignored one.
    static WorkflowDraft draftFor(LumerantWorkflow workflow)
    {
        WorkflowDraft draft;
        draft.workflow = workflow;
        draft.prompt = QStringLiteral("a red chair");
        draft.mode = GenerationMode::studio;
        draft.perImage = 4;
        return draft;
    }

    // Blocks until the coroutine finishes. An engine that was already edited keeps its state; see
    // ATouchedWindowTakesNothingFromDisk.
    void reload(BatchViewModel &engine) { QCoro::waitFor(engine.reloadPersistedStateIfPristine()); }

    // A missing or unparsable file gives an empty object, so a failed contains() check can also
    // mean that no snapshot exists.
    QJsonObject snapshotJson(LumerantWorkflow workflow) const
    {
        return QJsonDocument::fromJson(readFile(dataPath() + u'/' + Persistence::activeSnapshotName(workflow))).object();
    }
};

TEST_F(EngineDocumentsTest, ADraftComesBackIntoAPristineWindow)
{
    {
        // This engine is destroyed at the end of the block, so the second engine can only learn
        // these values from the flushed draft.
        const auto engine = makeEngine(LumerantWorkflow::productModel);
        engine->setPrompt(QStringLiteral("linen shirt"));
        engine->setPerImage(3);
        engine->setSuiteMode(true);
        engine->setCommercePlatform(CommercePlatform::rakuten);
        engine->setVariationProfile(ProductModelVariationProfile::catalog);
        engine->setIsFreeMode(true);
        // Flushing writes the draft at once instead of waiting for the debounce.
        awaitWrite(*engine->flushWorkflowDraft());
    }
    const auto engine = makeEngine(LumerantWorkflow::productModel);
    reload(*engine);
    EXPECT_EQ(engine->prompt(), QStringLiteral("linen shirt"));
    EXPECT_EQ(engine->perImage(), 3);
    EXPECT_TRUE(engine->suiteMode());
    EXPECT_EQ(engine->commercePlatform(), CommercePlatform::rakuten);
    EXPECT_EQ(engine->variationProfile(), ProductModelVariationProfile::catalog);
    EXPECT_TRUE(engine->isFreeMode());
    // In free mode mode() reports free, while the controlled mode keeps productModel's default,
    // modelAndBackground.
    EXPECT_EQ(engine->mode(), GenerationMode::free);
    EXPECT_EQ(BatchViewModelTestAccess::controlledMode(*engine), GenerationMode::modelAndBackground);
    // No pending sleeper means restoring the draft did not queue a debounced save of the same
    // values.
    EXPECT_EQ(m_clock.pendingSleepers(), 0) << "applying the draft scheduled a save";
}

// name labels the row in SCOPED_TRACE, change alters the baseline draft, and applied says whether
// the engine should take it.
struct DraftCase
{
    const char *name;
    std::function<void(WorkflowDraft &)> change;
    bool applied;
};

TEST_F(EngineDocumentsTest, AnUnacceptableDraftIsIgnoredWhole)
{
    // The limits under test: perImage 0 and 21 are refused, schema version 2 is too new for a
    // draft, and a prompt of 100,000 characters is accepted while 100,001 is refused.
    const QList<DraftCase> cases{
        {"another workflow", [](WorkflowDraft &d) { d.workflow = LumerantWorkflow::productModel; }, false},
        {"newer schema", [](WorkflowDraft &d) { d.schemaVersion = 2; }, false},
        {"no outputs", [](WorkflowDraft &d) { d.perImage = 0; }, false},
        {"too many outputs", [](WorkflowDraft &d) { d.perImage = 21; }, false},
        {"prompt over the cap", [](WorkflowDraft &d) { d.prompt = QString(100'001, u'x'); }, false},
        {"prompt at the cap", [](WorkflowDraft &d) { d.prompt = QString(100'000, u'x'); }, true},
    };
    for (const DraftCase &row : cases) {
        SCOPED_TRACE(row.name);
        WorkflowDraft draft = draftFor(LumerantWorkflow::faceSwap);
        row.change(draft);
        // The file name is always faceSwap's, whatever draft.workflow holds, so the "another
        // workflow" row puts a productModel draft in faceSwap's file.
        ASSERT_TRUE(Persistence(dataPath()).writeEncodedData(encodeJson(draft), BatchViewModel::draftFileName(LumerantWorkflow::faceSwap)).ok());
        const auto engine = makeEngine(LumerantWorkflow::faceSwap);
        reload(*engine);
        // Studio mode and the draft's perImage show whether the draft was taken. A refused draft
        // leaves mode model and perImage 1, so both comparisons come out false.
        EXPECT_EQ(engine->mode() == GenerationMode::studio, row.applied);
        EXPECT_EQ(engine->perImage() == draft.perImage, row.applied);
    }
}

TEST_F(EngineDocumentsTest, FreeModeOfAnOlderDraftIsInferredFromItsMode)
{
    WorkflowDraft draft = draftFor(LumerantWorkflow::faceSwap);
    // Setting mode to free is the only sign of free mode here; the engine has to infer the flag
    // from it.
    draft.mode = GenerationMode::free;
    draft.ratio = AspectRatioOption::original;
    writeDraft(draft);
    auto engine = makeEngine(LumerantWorkflow::faceSwap);
    reload(*engine);
    EXPECT_TRUE(engine->isFreeMode());
    // The controlled mode cannot be free, so it falls back to faceSwap's default, model.
    EXPECT_EQ(BatchViewModelTestAccess::controlledMode(*engine), GenerationMode::model);
    // The draft's original ratio comes back as square in this case.
    EXPECT_EQ(engine->ratio(), AspectRatioOption::square);

    draft.mode = GenerationMode::studio;
    writeDraft(draft);
    engine = makeEngine(LumerantWorkflow::faceSwap);
    reload(*engine);
    EXPECT_FALSE(engine->isFreeMode());
    EXPECT_EQ(engine->mode(), GenerationMode::studio);
    EXPECT_EQ(BatchViewModelTestAccess::controlledMode(*engine), GenerationMode::studio);

    // suiteMode in a promptOnly draft is not restored; the window stays out of suite mode.
    WorkflowDraft promptOnly = draftFor(LumerantWorkflow::promptOnly);
    promptOnly.suiteMode = true;
    writeDraft(promptOnly);
    engine = makeEngine(LumerantWorkflow::promptOnly);
    reload(*engine);
    EXPECT_FALSE(engine->suiteMode());
}

// What the quit confirmation promises: the sources and references the user chose come back after a
// restart, as far as their files are still there.
TEST_F(EngineDocumentsTest, ChosenSourcesAndReferencesSurviveARestart)
{
    const QUrl shootA = image(QStringLiteral("shoot/a.png"));
    const QUrl shootB = image(QStringLiteral("shoot/b.png"));
    const QUrl single = image(QStringLiteral("single.png"));
    const QUrl vanishing = image(QStringLiteral("vanishing.png"));
    const QUrl reference = image(QStringLiteral("refs/face.png"));
    // The folder holds a.png and b.png, so loading it and removing a.png leaves a recorded
    // exclusion.
    const QUrl shoot = QUrl::fromLocalFile(sourcesPath() + QStringLiteral("/shoot"));
    {
        const auto engine = makeEngine(LumerantWorkflow::faceSwap);
        engine->loadItems({shoot, single, vanishing});
        ASSERT_TRUE(waitForScan(*engine));
        engine->removeSource(shootA);
        engine->addReferences({reference});
        engine->setPrompt(QStringLiteral("a calm face"));
        // Written with the draft's debounce, as any setting is.
        m_clock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(waitFor([this] {
            return readFile(dataPath() + u'/' + BatchViewModel::draftFileName(LumerantWorkflow::faceSwap)).contains("refs/face.png");
        }));
    }
    // The file is deleted only after the draft is written, so the restore meets a path that no
    // longer exists.
    ASSERT_TRUE(QFile::remove(vanishing.toLocalFile()));

    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    reload(*engine);
    ASSERT_TRUE(waitForScan(*engine));
    EXPECT_EQ(engine->prompt(), QStringLiteral("a calm face"));
    EXPECT_EQ(engine->sourceFolders(), QList<QUrl>{shoot});
    EXPECT_EQ(engine->explicitImages(), QList<QUrl>{single}) << "a missing file is dropped quietly";
    EXPECT_EQ(engine->excludedPaths(), QSet<QString>{shootA.toLocalFile()});
    // The folder scan minus the excluded a.png gives b.png, and the deleted explicit file is gone:
    // shootB then single.
    EXPECT_EQ(engine->images(), (QList<QUrl>{shootB, single}));
    EXPECT_EQ(engine->referenceImages(), QList<QUrl>{reference});
    // maintainReference is true by default for faceSwap, so this checks it was not cleared.
    EXPECT_TRUE(engine->maintainReference());
    EXPECT_FALSE(engine->alert());
    EXPECT_EQ(m_clock.pendingSleepers(), 0) << "applying the draft scheduled a save";
}

TEST_F(EngineDocumentsTest, ATouchedWindowTakesNothingFromDisk)
{
    writeDraft(draftFor(LumerantWorkflow::faceSwap));
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    // Editing before the reload makes the window no longer pristine, so the draft's prompt and
    // perImage 4 are both ignored.
    engine->setPrompt(QStringLiteral("mine"));
    reload(*engine);
    EXPECT_EQ(engine->prompt(), QStringLiteral("mine"));
    EXPECT_EQ(engine->perImage(), 1);
}

TEST_F(EngineDocumentsTest, DamagedDraftsFallBackToTheTwinAndSpareOtherWindows)
{
    WorkflowDraft good = draftFor(LumerantWorkflow::faceSwap);
    const QString name = BatchViewModel::draftFileName(LumerantWorkflow::faceSwap);
    // Only the backup twin holds the good draft; the main file is overwritten with each damaged
    // form below.
    writeDocument(Persistence::backupName(name), encodeJson(good));
    const QByteArray other = encodeJson(draftFor(LumerantWorkflow::productModel));
    writeDocument(BatchViewModel::draftFileName(LumerantWorkflow::productModel), other);

    // Three damaged forms: JSON cut at 20 bytes, a string where schemaVersion needs a number, and
    // one byte over maximumDocumentBytes.
    const QList<std::pair<const char *, QByteArray>> damaged{
        {"truncated", encodeJson(good).left(20)},
        {"wrongly typed", QByteArray(R"({"schemaVersion":"one"})")},
        {"over the cap", QByteArray(Persistence::maximumDocumentBytes + 1, ' ')},
    };
    for (const auto &[label, bytes] : damaged) {
        SCOPED_TRACE(label);
        writeDocument(name, bytes);
        const auto engine = makeEngine(LumerantWorkflow::faceSwap);
        reload(*engine);
        // Each damaged main file falls back to the twin's prompt, and no alert is raised.
        EXPECT_EQ(engine->prompt(), good.prompt);
        EXPECT_FALSE(engine->alert());
    }
    // The productModel draft is byte-for-byte unchanged, so recovery touched only the faceSwap
    // files.
    EXPECT_EQ(readFile(dataPath() + u'/' + BatchViewModel::draftFileName(LumerantWorkflow::productModel)), other);

    // With no twin left, the broken main file gives plain defaults: an empty prompt and faceSwap's
    // mode model.
    QFile::remove(dataPath() + u'/' + Persistence::backupName(name));
    writeDocument(name, "{");
    const auto engine = makeEngine(LumerantWorkflow::faceSwap);
    reload(*engine);
    EXPECT_TRUE(engine->prompt().isEmpty());
    EXPECT_EQ(engine->mode(), GenerationMode::model);
}

// The saved folder is restored at the launch, or the window says it is missing until it is back.
TEST_F(EngineDocumentsTest, TheSavedOutputFolderComesBackOrWarnsUntilItIsBack)
{
    {
        const auto engine = makeEngine(LumerantWorkflow::faceSwap);
        chooseOutput(*engine, outputPath());
        // The location is written in the background, so the test polls until the document exists
        // before dropping the engine.
        ASSERT_TRUE(waitFor([this] { return documentExists(Persistence::outputLocationName()); }));
    }
    // A promptOnly window restores the folder chosen in a faceSwap window, because the output
    // location document has no workflow in its name.
    auto engine = makeEngine(LumerantWorkflow::promptOnly);
    reload(*engine);
    EXPECT_EQ(engine->outputLocation(), QUrl::fromLocalFile(outputPath()));
    EXPECT_TRUE(awaitResult(engine->ensureOutputLocationForThisWindow()));
    // Exactly one panel start is expected, so confirming the restored folder opened no further
    // panel.
    EXPECT_TRUE(m_desktop.outputPanelStarts.size() == 1) << "no panel for a restored folder";

    QDir().mkpath(m_root.path() + QStringLiteral("/.Trash"));
    // Moving the output folder into the trash means it no longer exists where it was saved.
    QDir().rename(outputPath(), m_root.path() + QStringLiteral("/.Trash/output"));
    engine = makeEngine(LumerantWorkflow::promptOnly);
    reload(*engine);
    EXPECT_TRUE(engine->outputLocation().isEmpty());
    EXPECT_EQ(engine->alertLocalizationKey(), QStringLiteral("outputLocationInvalid"));

    // Put back, with nothing waiting for it: the next look takes it and withdraws the words.
    m_clock.advance(BatchViewModel::waitingAnswerRetry);
    // The retry runs while the folder is still missing, so the alert key stays.
    QTest::qWait(20);
    EXPECT_EQ(engine->alertLocalizationKey(), QStringLiteral("outputLocationInvalid"));
    ASSERT_TRUE(QDir().rename(m_root.path() + QStringLiteral("/.Trash/output"), outputPath()));
    m_clock.advance(BatchViewModel::waitingAnswerRetry);
    // The second retry finds the folder back and clears the key.
    ASSERT_TRUE(waitFor([&engine] { return !engine->alertLocalizationKey(); }));
    EXPECT_EQ(engine->outputLocation(), QUrl::fromLocalFile(outputPath()));
}

TEST_F(EngineDocumentsTest, TheSnapshotCarriesTheQueueAndItsInputs)
{
    const auto engine = makeEngine(LumerantWorkflow::promptOnly);
    engine->setPrompt(QStringLiteral("moon"));
    // A single promptOnly job gives the snapshot one queue entry to carry.
    ImageJob job = makeJob(ImageJob::promptOnlySourcePath);
    BatchViewModelTestAccess::setJobs(*engine, {job});
    const QUrl batch = QUrl::fromLocalFile(sourcesPath());
    ASSERT_EQ(awaitWrite(engine->saveSnapshotTask(batch)).kind(), PersistenceWriteResult::Kind::written);
    const QJsonObject json = snapshotJson(LumerantWorkflow::promptOnly);
    // The snapshot records the batch folder plus /AI_OUTPUT as its output folder.
    EXPECT_EQ(json.value(QStringLiteral("outputFolder")).toString(), sourcesPath() + QStringLiteral("/AI_OUTPUT"));
    // A promptOnly snapshot holds neither free mode nor controlled mode; a faceSwap snapshot does
    // include controlledMode.
    EXPECT_FALSE(json.contains(QStringLiteral("freeMode")));
    EXPECT_FALSE(json.contains(QStringLiteral("controlledMode")));
    // Snapshots are at schema version 2, which the draft loader rejects as too new.
    EXPECT_EQ(json.value(QStringLiteral("schemaVersion")).toInt(), 2);
    EXPECT_EQ(json.value(QStringLiteral("jobs")).toArray().size(), 1);
    // lastStartedPrompt is empty because no run was started, even though the prompt is "moon".
    EXPECT_EQ(json.value(QStringLiteral("lastStartedPrompt")).toString(), QString());
    EXPECT_EQ(json.value(QStringLiteral("concurrency")).toInt(), 3);

    const auto faceSwap = makeEngine(LumerantWorkflow::faceSwap);
    awaitWrite(faceSwap->saveSnapshotTask(batch));
    EXPECT_TRUE(snapshotJson(LumerantWorkflow::faceSwap).contains(QStringLiteral("controlledMode")));
    // Snapshot names are per workflow, so the faceSwap save left the promptOnly snapshot in place.
    EXPECT_TRUE(documentExists(Persistence::activeSnapshotName(LumerantWorkflow::promptOnly)));
}

TEST_F(EngineDocumentsTest, OnlyTheNewestWriteReportsAFailure)
{
    const auto engine = makeEngine(LumerantWorkflow::promptOnly);
    const QUrl batch = QUrl::fromLocalFile(sourcesPath());
    // A folder where the snapshot belongs makes its write fail.
    QDir().mkpath(dataPath() + u'/' + Persistence::activeSnapshotName(LumerantWorkflow::promptOnly));
    const PersistenceWrite failing = engine->saveSnapshotTask(batch);
    // The draft flush starts after the failing snapshot write, which makes the snapshot write no
    // longer the newest.
    const std::optional<PersistenceWrite> later = engine->flushWorkflowDraft();
    EXPECT_EQ(awaitWrite(failing).kind(), PersistenceWriteResult::Kind::failed);
    awaitWrite(*later);
    // Lets any queued failure handling run before the check for an alert.
    QTest::qWait(0);
    EXPECT_FALSE(engine->alert());

    // With no newer write behind it, the same failure now raises the alert.
    const PersistenceWrite alone = engine->saveSnapshotTask(batch);
    const PersistenceWriteResult result = awaitWrite(alone);
    ASSERT_TRUE(waitFor([&engine] { return engine->alert().has_value(); }));
    EXPECT_EQ(engine->alert(), result.failureMessage());
    // A write failure shows the failure message as plain text, with no localization key.
    EXPECT_FALSE(engine->alertLocalizationKey());
}

TEST_F(EngineDocumentsTest, ASnapshotOverTheCapIsNotWritten)
{
    const auto engine = makeEngine(LumerantWorkflow::promptOnly);
    const QUrl batch = QUrl::fromLocalFile(sourcesPath());
    awaitWrite(engine->saveSnapshotTask(batch));
    const QByteArray before = readFile(dataPath() + u'/' + Persistence::activeSnapshotName(LumerantWorkflow::promptOnly));
    // A prompt of maximumDocumentBytes characters is enough on its own to push the encoded
    // snapshot past the cap.
    engine->setPrompt(QString(Persistence::maximumDocumentBytes, u'x'));
    EXPECT_EQ(awaitWrite(engine->saveSnapshotTask(batch)).kind(), PersistenceWriteResult::Kind::failed);
    ASSERT_TRUE(waitFor([&engine] { return engine->alert().has_value(); }));
    EXPECT_EQ(engine->alert(), QStringLiteral("The persistence value exceeds the safe size limit."));
    // The refused write leaves the first snapshot's bytes on disk.
    EXPECT_EQ(readFile(dataPath() + u'/' + Persistence::activeSnapshotName(LumerantWorkflow::promptOnly)), before);
}

} // namespace
} // namespace lumerant::test
